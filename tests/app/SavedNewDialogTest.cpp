/*
 * Drives the dialog that either takes a typed name or lets the user pick a form from one of two
 * lists. Each test builds a FormList and a Setup, shows or just constructs the dialog, and reads
 * back its widgets and its choice. The Setup decides the mode: naming, all forms, or candidates
 * with a button that switches to all forms and back.
 */
#include "CWindowSavedNew.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Only the names differ; the order given here is the index order that currentFormIndex and
// candidates refer to.
FormList formsNamed(const QList<QByteArray>& names) {
    FormList forms;
    for (const QByteArray& n : names)
        forms.AddForm(n, "", "", 1, 0);
    return forms;
}

// Reads the items in display order and keeps duplicates, without touching the current index.
QStringList entries(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

TEST(SavedNewDialog, NamingModeShowsOnlyTheEmptyEditWithTheFocus) {
    const FormList forms = formsNamed({"a", "b"});
    // An empty Setup means naming mode, so its defaults matter here.
    CWindowSavedNew dialog(forms, {});
    dialog.show();
    EXPECT_TRUE(dialog.nameEdit()->isVisible());
    EXPECT_TRUE(dialog.nameEdit()->text().isEmpty());
    EXPECT_FALSE(dialog.allFormsList()->isVisible());
    EXPECT_FALSE(dialog.candidatesList()->isVisible());
    EXPECT_FALSE(dialog.switchButton()->isVisible());
    // Asks the dialog for its own focus child, which does not depend on the window being active.
    EXPECT_EQ(dialog.focusWidget(), dialog.nameEdit());
    dialog.nameEdit()->setText("  typed  ");
    dialog.okButton()->click();
    EXPECT_EQ(dialog.typedName(), "  typed  "); // the caller judges and trims
}

TEST(SavedNewDialog, SelectionWithoutCandidatesListsAllFormsAtTheCurrentIndex) {
    const FormList forms = formsNamed({"alpha", "beta", "gamma"});
    // No current form (-1) falls back to the first entry, while 2 selects the third.
    for (const auto& [current, expected] : {std::pair{-1, "alpha"}, std::pair{2, "gamma"}}) {
        CWindowSavedNew::Setup setup;
        setup.naming = false;
        setup.currentFormIndex = current;
        CWindowSavedNew dialog(forms, setup);
        dialog.show();
        EXPECT_TRUE(dialog.allFormsList()->isVisible());
        EXPECT_FALSE(dialog.switchButton()->isVisible());
        EXPECT_EQ(entries(dialog.allFormsList()), QStringList({"alpha", "beta", "gamma"}));
        EXPECT_EQ(dialog.allFormsList()->currentText(), expected);
        dialog.okButton()->click();
        EXPECT_EQ(dialog.allFormsChoice(), expected);
    }
}

TEST(SavedNewDialog, ShowAllFormsSwitchesBetweenTheTwoListsEachNameOnce) {
    const FormList forms = formsNamed({"a", "b", "c", "d", "e"});
    CWindowSavedNew::Setup setup;
    setup.naming = false;
    setup.allFormsList = false;
    // These are indices into the forms, so 1, 3 and 4 give "b", "d" and "e".
    setup.candidates = {1, 3, 4};
    CWindowSavedNew dialog(forms, setup);
    dialog.show();
    EXPECT_TRUE(dialog.candidatesList()->isVisible());
    EXPECT_FALSE(dialog.allFormsList()->isVisible());
    EXPECT_EQ(entries(dialog.candidatesList()), QStringList({"b", "d", "e"}));

    dialog.switchButton()->click();
    // The button names what the next click will show, not what is shown now.
    EXPECT_EQ(dialog.switchButton()->text(), "Show only corresponding forms");
    // Every button fits its text.
    QApplication::processEvents();
    // The text has just changed, so the layout had to run before widths are compared.
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->isVisible()) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        }
    EXPECT_TRUE(dialog.allFormsList()->isVisible());
    EXPECT_FALSE(dialog.candidatesList()->isVisible());
    EXPECT_EQ(entries(dialog.allFormsList()), QStringList({"a", "b", "c", "d", "e"}));
    EXPECT_TRUE(dialog.showingAllForms());

    dialog.switchButton()->click();
    EXPECT_EQ(dialog.switchButton()->text(), "Show all forms");
    // Going back must not append the names a second time.
    EXPECT_EQ(entries(dialog.candidatesList()), QStringList({"b", "d", "e"}));
    EXPECT_FALSE(dialog.showingAllForms());
    EXPECT_TRUE(dialog.switchButton()->isEnabled());

    // Index 2 counts within the candidates, so it means "e", which is form 4 in the whole list.
    dialog.candidatesList()->setCurrentIndex(2);
    dialog.okButton()->click();
    EXPECT_EQ(dialog.candidateChoice(), "e");
}

TEST(SavedNewDialog, TwoFormsOfOneNameBothAppear) {
    const FormList forms = formsNamed({"same", "other", "same"});
    CWindowSavedNew::Setup setup;
    setup.naming = false;
    CWindowSavedNew dialog(forms, setup);
    // The list is filled by the constructor, so the dialog need not be shown. Entries are not
    // merged by name.
    EXPECT_EQ(entries(dialog.allFormsList()), QStringList({"same", "other", "same"}));
}
