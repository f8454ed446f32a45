/*
 * Drives the batch dialog and its two sub-dialogs by clicking their real buttons, then compares
 * the form list, the check flags and the reporter's recorded texts. BatchFixture starts a main
 * window with five forms and gives the dialog the window's own MainWindowFormsList, so deletions
 * and changes pass through the window to its editor pages and the storage. Questions are answered
 * from a queue, so an answer has to be queued before the click that asks for it. In the dialog's
 * own tests a callback takes the place of a sub-dialog; the sub-dialogs are also built and tested
 * alone.
 */
#include "CBatch.h"
#include "CBatchModify.h"
#include "CBatchSubmit.h"
#include "CCustomList.h"
#include "FormsListWiring.h"
#include "ShellFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

// Keeps the list order, so one comparison checks both which forms are left and where they stand.
// It serves the live list and the stored one alike.
QList<QByteArray> names(const FormList& forms) {
    QList<QByteArray> out;
    for (int i = 0; i < forms.count(); ++i)
        out << forms.name(i);
    return out;
}

// Five forms in a started main window, and the batch dialog on its real host.
struct BatchFixture {
    // Declared first, so it is destroyed last: the dialog is built on the shell's forms, settings
    // and reporter and has to go before them.
    Shell shell{{"f0", "f1", "f2", "f3", "f4"}};
    MainWindowFormsList* host = nullptr;
    std::unique_ptr<CBatch> batch;

    BatchFixture() {
        shell.start();
        // The window owns its host; the fixture only borrows the pointer, which is good for as
        // long as the shell lives.
        host = shell.window->findChild<MainWindowFormsList*>();
        batch = std::make_unique<CBatch>(shell.forms, shell.settings, shell.reporter, *host);
    }
    // Sets the box on the list item and not through the dialog, so the dialog's flags have to
    // follow the item by themselves. Rows count from 0 and match the form indexes.
    void check(int row) {
        QTreeWidgetItem* item = batch->list()->topLevelItem(row);
        item->setCheckState(0, Qt::Checked); // as a click on the box does
    }
};

} // namespace

TEST(BatchDialog, ListsEveryFormWithItsLabelsAndCountsTheChecks) {
    BatchFixture f;
    f.shell.forms.fieldsLinking(4) = LinkById;
    f.shell.forms.fillAction(4) = FillActionFillSubmit;
    // The fixture's dialog was built before form 4 was changed, so a second one is built here,
    // after the change.
    CBatch batch(f.shell.forms, f.shell.settings, f.shell.reporter, *f.host);
    CCustomList* list = batch.list();
    EXPECT_EQ(batch.windowTitle(), "Batch Mode");
    // Stops the test when rows are missing, because topLevelItem() further down would return null
    // for them.
    ASSERT_EQ(list->rowCount(), 5);
    EXPECT_EQ(list->headerItem()->text(1), " Form name ");
    EXPECT_EQ(list->headerItem()->toolTip(5), "Form fields linking");
    // The first column counts from 1, so the form at index 4 shows "5". The last two cells are the
    // labels of the fill action and linking set above.
    const QStringList row4 = {"5", "f4", "title f4", "http://x/f4", "Fill & submit form", "By field ID and field type"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(list->text(4, c), row4.at(c));
    EXPECT_EQ(batch.checkedCount(), 0);
    list->topLevelItem(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(batch.checkedCount(), 1);
    EXPECT_TRUE(batch.flags().at(2));
    batch.checkAllButton()->click();
    EXPECT_EQ(batch.checkedCount(), 5);
    batch.uncheckAllButton()->click();
    EXPECT_EQ(batch.checkedCount(), 0);
    EXPECT_FALSE(list->isChecked(2));
    EXPECT_EQ(batch.checkAllButton()->accessibleName(), "Check all");
    EXPECT_TRUE(batch.okButton()->isDefault());

    // Every box is clear again at this point, so each button stops at its own warning, and the
    // warnings come in the order of the clicks.
    for (QPushButton* b : {batch.deleteButton(), batch.modifyButton(), batch.submitButton()})
        b->click();
    EXPECT_EQ(f.shell.reporter.lines(), QStringList({"Warning: Please select Form(s) you want to delete.",
                                                     "Warning: Please select Form(s) you want to modify.",
                                                     "Warning: Please select Form(s) you want to submit."}));
}

// Runs the same deletion twice, first refused at the second question and then agreed to. The flags
// are held by row, so they must stay as they are when nothing is deleted and shrink with the list
// when something is.
TEST(BatchDialog, DeleteRemovesTheCheckedFormsAndARefusalKeepsTheFlagsWithTheirForms) {
    BatchFixture f;
    // An edited page on show: the main window asks before it deletes anything.
    f.shell.window->ShowPage(PageFirstEditor);
    f.shell.window->editorPage(0)->markChanged();
    f.check(1);
    f.check(3);
    f.shell.reporter.answer(true);  // delete the selected forms?
    f.shell.reporter.answer(false); // reset the edited page? No: the deletion is refused
    f.batch->deleteButton()->click();
    EXPECT_EQ(names(f.shell.forms), QList<QByteArray>({"f0", "f1", "f2", "f3", "f4"}));
    // One flag for each form: rows 1 and 3 are still set, because the refused deletion moved no
    // form to another row.
    EXPECT_EQ(f.batch->flags(), QList<bool>({false, true, false, true, false}));
    EXPECT_TRUE(f.batch->list()->isChecked(3));

    // The boxes are still checked from the first try, so the next click asks about the same two
    // forms.
    f.shell.reporter.answer(true);
    f.shell.reporter.answer(true); // reset, and from then on the page has nothing to keep
    f.batch->deleteButton()->click();
    // Taking indexes 1 and 3 out of f0 to f4 leaves f0, f2 and f4. Form f2 moves from row 2 to row
    // 1, so a flag left behind at row 1 would now mark the wrong form; all three flags are clear.
    EXPECT_EQ(names(f.shell.forms), QList<QByteArray>({"f0", "f2", "f4"}));
    EXPECT_EQ(f.batch->flags(), QList<bool>({false, false, false}));
    EXPECT_EQ(f.batch->checkedCount(), 0);
    EXPECT_EQ(f.batch->list()->rowCount(), 3);
    EXPECT_EQ(f.batch->list()->text(1, 1), "f2");
    // The window keeps one editor page for each form, and the storage is written as part of the
    // deletion.
    EXPECT_EQ(f.shell.window->editorPages().size(), 3);
    EXPECT_EQ(names(f.shell.storage.storedForms), QList<QByteArray>({"f0", "f2", "f4"}));
    EXPECT_EQ(f.shell.reporter.texts().at(0), "Are you sure you want to delete selected Form(s)?");
}

TEST(BatchDialog, ModifyChangesEveryCheckedFormAndOnlyFieldsOfTheSameNameAndType) {
    BatchFixture f;
    for (int i = 0; i < 5; ++i) {
        // The second field differs from the wanted one only in letter case and the third only in
        // type, so just the first may change.
        f.shell.forms.fields(i) = {FormField{"text", "email", "old", {}, -1, ""},
                                   FormField{"text", "Email", "old", {}, -1, ""},
                                   FormField{"password", "email", "old", {}, -1, ""}};
    }
    f.check(0);
    f.check(2);
    // Each bool switches on the value that goes with it. The address is left out, so it has to
    // survive in the changed forms.
    CBatchModify::Changes changes;
    changes.title = true;
    changes.newTitle = "New title";
    changes.action = true;
    changes.newAction = 0;
    changes.linking = true;
    changes.newLinking = 1;
    changes.field = true;
    changes.currentName = "email";
    changes.currentType = "text";
    changes.fieldValue = true;
    changes.newValue = "x";
    changes.fieldName = true;
    changes.newName = "mail";
    // Fills the changes through the reference and returns true, as an accepted dialog does. It
    // reads the local variable above by reference, so that one has to live until the click is
    // over.
    f.batch->setModifyDialog([&](QWidget*, CBatchModify::Changes& c) {
        c = changes;
        return true;
    });
    // Starting the window may already have saved, so the check below compares with this count and
    // not with zero.
    const int savesBefore = f.shell.storage.formSaves;
    f.batch->modifyButton()->click();
    for (int i : {0, 2}) {
        const FormRecord& form = f.shell.forms.at(i);
        EXPECT_EQ(form.title, "New title");
        EXPECT_EQ(form.url, "http://x/" + form.name); // not asked for
        EXPECT_EQ(form.fillAction, 0);
        EXPECT_EQ(form.fieldsLinking, 1);
        // Compares the whole field: name and value are new, while the type stays "text" because no
        // type change was switched on.
        EXPECT_EQ(form.fields.at(0), (FormField{"text", "mail", "x", {}, -1, ""}));
        EXPECT_EQ(form.fields.at(1).value, "old");
        EXPECT_EQ(form.fields.at(2).value, "old");
    }
    EXPECT_EQ(f.shell.forms.at(1).title, "title f1");
    // The rows show the new title at once, and the boxes stay checked, so another command can go
    // on with the same forms.
    EXPECT_EQ(f.batch->list()->text(0, 2), "New title");
    EXPECT_TRUE(f.batch->list()->isChecked(0) && f.batch->list()->isChecked(2));
    EXPECT_EQ(f.shell.window->editorPage(2)->shownName(), "f2");
    EXPECT_EQ(f.shell.storage.formSaves, savesBefore); // saved by the next operation that saves
}

TEST(BatchDialog, SubmitCancelledChangesNothingNotEvenTheDelay) {
    BatchFixture f;
    f.shell.settings.batchDelaySeconds = 15;
    f.check(1);
    // A value the setting does not have, so the check for 15 also proves that the callback ran.
    int shownDelay = -1;
    // The delay comes in by reference. The callback writes 3 and then returns false, so the 3 must
    // not reach the settings, which stay at 15.
    f.batch->setSubmitDialog([&](QWidget*, int& delay, int&) {
        shownDelay = delay;
        delay = 3;
        return false;
    });
    f.batch->submitButton()->click();
    EXPECT_EQ(shownDelay, 15);
    EXPECT_EQ(f.shell.settings.batchDelaySeconds, 15);
    EXPECT_EQ(f.shell.reporter.count(), 0);
}

// No form is checked either, yet "Please select" is not reported. At the second click the list is
// both empty and locked and only the lock is reported, so the lock is tested before emptiness.
TEST(BatchDialog, LockedOrEmptyRefusesBeforeAnythingElse) {
    Shell shell;
    shell.start();
    auto* host = shell.window->findChild<MainWindowFormsList*>();
    CBatch batch(shell.forms, shell.settings, shell.reporter, *host);
    batch.deleteButton()->click();
    shell.window->setFormsLocked(true);
    batch.submitButton()->click();
    EXPECT_EQ(shell.reporter.lines(),
              QStringList({"ATTENTION!: Forms list is empty", "ATTENTION!: You need to unlock Forms"}));
}

TEST(BatchModifyDialog, CheckBoxesUnlockTheirControlsAndEmptyThemWhenUnchecked) {
    ScriptedReporter reporter;
    CBatchModify d(reporter);
    EXPECT_EQ(d.windowTitle(), "Forms Batch");
    // The element type is spelled out because the accessors return different widget classes, from
    // which a braced list cannot deduce one.
    for (QWidget* w : std::initializer_list<QWidget*>{
             d.titleEdit(), d.urlEdit(), d.actionList(), d.linkingList(), d.currentNameEdit(), d.currentTypeList(),
             d.fieldNameCheck(), d.newNameEdit(), d.newTypeList(), d.newValueEdit(), d.currentNameLabel()})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(d.actionList()->currentText(), "No action");
    EXPECT_EQ(d.linkingList()->count(), 2);
    // No type is preselected, so the user has to pick one before a field change is accepted.
    EXPECT_EQ(d.currentTypeList()->currentIndex(), -1);
    EXPECT_EQ(d.currentTypeList()->itemText(9), "button");
    EXPECT_EQ(d.titleEdit()->accessibleName(), "Change title to");

    d.titleCheck()->click();
    EXPECT_TRUE(d.titleEdit()->isEnabled());
    d.titleEdit()->setText("t");
    // The second click unchecks the box, and the text typed in between has to go with it.
    d.titleCheck()->click();
    EXPECT_TRUE(d.titleEdit()->text().isEmpty());

    // There are two levels here: the field box enables the current name, the current type and the
    // inner check boxes, while the new value also waits for its own box.
    d.fieldCheck()->click();
    EXPECT_TRUE(d.currentNameEdit()->isEnabled() && d.fieldValueCheck()->isEnabled() &&
                d.currentTypeLabel()->isEnabled());
    EXPECT_FALSE(d.newValueEdit()->isEnabled());
    d.fieldValueCheck()->click();
    EXPECT_TRUE(d.newValueEdit()->isEnabled());
    d.currentNameEdit()->setText("email");
    d.newValueEdit()->setText("v");
    d.fieldCheck()->click(); // unchecking the field empties and unchecks what hangs on it
    EXPECT_FALSE(d.fieldValueCheck()->isChecked());
    EXPECT_TRUE(d.currentNameEdit()->text().isEmpty());
    EXPECT_TRUE(d.newValueEdit()->text().isEmpty());
    EXPECT_FALSE(d.newValueEdit()->isEnabled());
}

TEST(BatchModifyDialog, ApplyChecksInOrderAndTrimsWhatItHandsOn) {
    ScriptedReporter reporter;
    CBatchModify d(reporter);
    // Shown first, so that isVisible() below can tell whether a refused Apply left the dialog
    // open.
    d.show();
    d.applyButton()->click();
    EXPECT_EQ(reporter.lines().last(), "ATTENTION!: No option(s) checked!");

    // An empty title is asked about; a title of blanks is not, and ends up empty.
    d.titleCheck()->click();
    // Yes to the general question, then no to the empty title: the dialog has to stay open with
    // nothing handed on.
    reporter.answer(true);
    reporter.answer(false);
    d.applyButton()->click();
    EXPECT_EQ(reporter.texts().mid(1), QStringList({"Are you sure you want to change data in selected Form(s)? Action "
                                                    "can't be undone!",
                                                    "Are you sure you want to change title value to empty?"}));
    EXPECT_TRUE(d.isVisible());
    reporter.clear();
    // Three blanks do not count as empty for the question, but they are trimmed on the way out, so
    // newTitle ends up empty.
    d.titleEdit()->setText("   ");
    d.fieldCheck()->click();
    // Presses Apply with the general question answered yes and returns the second text, the one
    // that stopped it. Index 0 is the general question; value(1) gives an empty string if nothing
    // followed it.
    const auto apply = [&] {
        reporter.clear();
        reporter.answer(true);
        d.applyButton()->click();
        return reporter.texts().value(1);
    };
    // From here each step supplies just what the last message asked for, so the next check in the
    // order is the one that stops Apply.
    EXPECT_EQ(apply(), "To change field information, you should enter current field name and select current field "
                       "type!");
    d.currentNameEdit()->setText(" email ");
    d.currentTypeList()->setCurrentIndex(0);
    EXPECT_EQ(apply(), "To change field information, you should select items you want to change!");
    d.fieldNameCheck()->click();
    EXPECT_EQ(apply(), "You should enter new field name!");
    d.newNameEdit()->setText("mail");
    d.fieldTypeCheck()->click();
    EXPECT_EQ(apply(), "You should select new field type!");
    d.newTypeList()->setCurrentIndex(1);
    d.fieldValueCheck()->click();
    reporter.clear();
    // The lambda queues only one answer, but this press needs two: the general question and the
    // one about emptying the field's value.
    reporter.answer(true);
    reporter.answer(true);
    d.applyButton()->click();
    EXPECT_EQ(reporter.texts().value(1), "Are you sure you want to change 'email' field value to empty?");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const CBatchModify::Changes& c = d.changes();
    EXPECT_TRUE(c.title);
    EXPECT_EQ(c.newTitle, "");
    EXPECT_EQ(c.currentName, "email");
    EXPECT_EQ(c.currentType, "text");
    EXPECT_EQ(c.newType, "password");
    EXPECT_TRUE(c.fieldValue);
}

TEST(BatchSubmitDialog, OffersTheTwoActionsAndTheStoredDelayWithinItsRange) {
    CBatchSubmit d(15);
    EXPECT_EQ(d.windowTitle(), "Batch Submit");
    EXPECT_EQ(d.actionList()->currentText(), "Fill & submit form");
    // The mode is the index of the chosen action, so the preselected second entry gives 1 and the
    // first gives 0.
    EXPECT_EQ(d.mode(), 1);
    EXPECT_EQ(d.delaySeconds(), 15);
    EXPECT_EQ(d.delayBox()->maximum(), 300);
    EXPECT_EQ(d.delayBox()->accessibleName(), "Delay between forms filling");
    d.actionList()->setCurrentIndex(0);
    EXPECT_EQ(d.mode(), 0);
}

TEST(BatchDialog, TheReadmePictureShowsAListWithSomeFormsChecked) {
    // Takes a picture only on request: without the variable the test is skipped and writes no
    // file.
    const QString folder = qEnvironmentVariable("BQ_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set BQ_SCREENSHOT_DIR to take the README's picture of the batch dialog";
    Shell shell;
    const QList<QList<QByteArray>> forms = {{"Bank login", "Online banking", "https://bank.example/login"},
                                            {"Mail", "Webmail - Sign in", "https://mail.example/"},
                                            {"Shop checkout", "Checkout", "https://shop.example/checkout"},
                                            {"Forum", "Forum - Log in", "https://forum.example/login"},
                                            {"Newsletter", "Subscribe", "https://news.example/subscribe"}};
    // The forms go into the storage before start(), so the window loads them as it would saved
    // ones.
    for (int i = 0; i < forms.size(); ++i)
        shell.storage.storedForms.AddForm(forms[i][0], forms[i][1], forms[i][2], i == 2 ? 2 : 1, 0);
    shell.start();
    auto* host = shell.window->findChild<MainWindowFormsList*>();
    CBatch batch(shell.forms, shell.settings, shell.reporter, *host);
    for (int row : {0, 1, 3})
        batch.list()->topLevelItem(row)->setCheckState(0, Qt::Checked);
    batch.show();
    // Runs the event loop for a moment so that the dialog is laid out and painted before it is
    // grabbed.
    QTest::qWait(200);
    EXPECT_EQ(batch.checkedCount(), 3);
    // save() creates no folder, so the test fails when the given one does not exist.
    EXPECT_TRUE(batch.grab().save(QDir(folder).filePath("batch-dialog.png"), "PNG"));
}
