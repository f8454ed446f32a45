#include "CCustomList.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(CCustomList, ColumnsCarryTheirTooltipsAndRowsTheirTexts) {
    CCustomList list;
    list.addColumn("N", 30);
    list.addColumn("Type", 70, Qt::AlignLeft, "The field's type");
    EXPECT_EQ(list.columnCount(), 2);
    EXPECT_EQ(list.columnWidth(0), 30);
    EXPECT_EQ(list.columnToolTip(0), "N");
    EXPECT_EQ(list.columnToolTip(1), "The field's type");
    // The header shows the tooltip of the item under the pointer, wherever the column now lies.
    list.setColumnWidth(0, 90);
    EXPECT_EQ(list.model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), "The field's type");

    list.addRow({"1", "text"});
    list.addRow({"2"});
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.cellText(0, 1), "text");
    EXPECT_EQ(list.cellText(1, 1), "");
    list.setCellText(1, 1, "select");
    EXPECT_EQ(list.cellText(1, 1), "select");
    EXPECT_FALSE(list.item(0, 0)->flags() & Qt::ItemIsEditable);
}

TEST(CCustomList, SelectionIsReportedInAscendingOrder) {
    CCustomList list;
    list.addColumn("N", 30);
    for (int i = 0; i < 6; ++i)
        list.addRow({QString::number(i + 1)});
    QSignalSpy changed(&list, &CCustomList::rowsChanged);
    auto* selection = list.selectionModel();
    for (int row : {4, 1, 2})
        selection->select(list.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(list.selectedRows(), (QList<int>{1, 2, 4}));
    EXPECT_GE(changed.count(), 3);

    list.selectOnly(3);
    EXPECT_EQ(list.selectedRows(), QList<int>{3});
    list.selectOnly(-1);
    EXPECT_TRUE(list.selectedRows().isEmpty());
    list.selectOnly(6);
    EXPECT_TRUE(list.selectedRows().isEmpty());
}

TEST(CCustomList, CheckableListsPutTheBoxInTheFirstColumn) {
    CCustomList list;
    list.setCheckable(true);
    list.addColumn("Name", 100);
    list.addColumn("Value", 100);
    list.addRow({"a", "1"});
    EXPECT_FALSE(list.isChecked(0));
    list.setChecked(0, true);
    EXPECT_TRUE(list.isChecked(0));
    EXPECT_FALSE(list.item(0, 1)->flags() & Qt::ItemIsUserCheckable);
}
