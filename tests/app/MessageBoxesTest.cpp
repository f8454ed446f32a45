/*
 * Builds message and question boxes without a parent and compares their geometry, alignment, text
 * format and dialog result with fixed rules. The expected sizes are worked out from the box's own
 * lineHeight(), so they follow the font in use. The question boxes are shown and then answered by
 * key, by closing and by click, and result() tells which answer was taken.
 */
#include "MessageBoxes.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(MessageBoxes, OneLineIsCentredAndMoreLinesGrowTheBoxLeftAligned) {
    CMessageBox one(nullptr, "Error", QString(), "Forms list is empty");
    // With a line height of 16, one line gives a box 76 high with the button at y 51, and three
    // lines give 108.
    const int H = one.lineHeight();
    ASSERT_GT(H, 0);
    EXPECT_EQ(one.lineCount(), 1);
    EXPECT_TRUE(one.textControl()->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(one.textControl()->geometry(), QRect(15, 20, 265, H));
    EXPECT_EQ(one.size(), QSize(300, H + 60));
    EXPECT_EQ(one.okButton()->geometry(), QRect(100, H + 35, 100, 20));
    EXPECT_EQ(one.frame()->geometry(), QRect(5, 0, 285, H + 30));

    CMessageBox three(nullptr, "Bramble Quill", QString(), "first line\nsecond line\nthird line");
    EXPECT_EQ(three.lineCount(), 3);
    EXPECT_TRUE(three.textControl()->alignment() & Qt::AlignLeft);
    EXPECT_EQ(three.size(), QSize(300, 3 * H + 60));
    EXPECT_EQ(three.textControl()->height(), 3 * H);

    // A long line wraps inside the 265-pixel text area and counts as the lines it takes.
    CMessageBox wrapped(nullptr, "Error", QString(), QString(200, QLatin1Char('w')).replace(20, 1, " "));
    // The blank at position 20 is the one place to break between words. The exact count depends on
    // the font, so only a lower bound is checked.
    EXPECT_GE(wrapped.lineCount(), 2);

    // A null text still takes the height of one line.
    CMessageBox empty(nullptr, "Error", QString(), QString());
    EXPECT_EQ(empty.lineCount(), 1);
    EXPECT_EQ(empty.size(), QSize(300, H + 60));
}

TEST(MessageBoxes, TextIsNeverReadAsMarkup) {
    CMessageBox box(nullptr, "Error", QString(), "<b>form</b>");
    EXPECT_EQ(box.textControl()->textFormat(), Qt::PlainText);
}

TEST(MessageBoxes, EnterAnswersNoAndSoDoesClosing) {
    CAnswerBox enter(nullptr, "Warning", QString(), "Are you sure you want to delete 'a' form?");
    EXPECT_EQ(enter.yesButton()->geometry().topLeft(), QPoint(5, enter.lineHeight() + 35));
    EXPECT_EQ(enter.noButton()->geometry().topLeft(), QPoint(190, enter.lineHeight() + 35));
    enter.show();
    // The key goes to the dialog, not to a button, so the box itself has to turn Enter into No.
    QTest::keyClick(&enter, Qt::Key_Return);
    EXPECT_FALSE(enter.isVisible());
    EXPECT_EQ(enter.result(), QDialog::Rejected);

    CAnswerBox closed(nullptr, "Warning", QString(), "question");
    closed.show();
    closed.close();
    EXPECT_EQ(closed.result(), QDialog::Rejected);

    CAnswerBox yes(nullptr, "Warning", QString(), "question");
    yes.show();
    yes.yesButton()->click();
    EXPECT_EQ(yes.result(), QDialog::Accepted);
}
