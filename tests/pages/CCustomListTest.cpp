/*
 * Checks that a row of the list can be rewritten without adding one, and that its selection can be
 * read and replaced by row number.
 */
#include "CCustomList.h"

#include <gtest/gtest.h>

TEST(CCustomList, ARowsTextsChangeInPlaceAndOneRowCanBeSelectedAlone) {
    CCustomList list;
    list.setColumns({{"N", 30, Qt::AlignCenter, {}}, {"Name", 100, Qt::AlignCenter, {}}});
    for (int i = 0; i < 6; ++i)
        list.addRow({QString::number(i + 1), "f" + QString::number(i)});
    list.setRowTexts(2, {"3", "changed"});
    EXPECT_EQ(list.text(2, 1), "changed");
    EXPECT_EQ(list.rowCount(), 6);

    // Selected out of order, since selectedRows must return them ascending.
    for (int row : {4, 1})
        list.topLevelItem(row)->setSelected(true);
    EXPECT_EQ(list.selectedRows(), (QList<int>{1, 4}));
    list.selectOnly(3);
    EXPECT_EQ(list.selectedRows(), QList<int>{3});
    // Both -1 and 6, one past the last row, clear the selection.
    list.selectOnly(-1);
    EXPECT_TRUE(list.selectedRows().isEmpty());
    list.selectOnly(6);
    EXPECT_TRUE(list.selectedRows().isEmpty());
}
