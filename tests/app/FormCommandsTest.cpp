/*
 * Drives the new, duplicate and delete commands of the main window and checks what each leaves
 * behind in the form list, the editor pages, the tree, the storage and the pressed buttons. A test
 * gives the shell its forms, starts it, queues the answers and only then runs the command, because
 * the command asks while it runs. Refused names, refusals and questions end up in the reporter in
 * the order they were made. The form at index k belongs to EditorPage(k), and the commands have to
 * keep that pairing whenever the list grows or shrinks.
 */
#include "ShellFixture.h"

#include <QAction>

namespace {
const QString kUsed = "ATTENTION!: This name is already used. Please, enter another name.";
const QString kIncorrect = "ATTENTION!: This name is incorrect. Please, enter another name.";
} // namespace

TEST(FormCommands, NewAsksUntilTheTypedNameIsFreeAndShowsTheNewForm) {
    Shell shell({"Login"});
    CMainWindow& w = shell.start();
    // Three names are queued and the first two are refused: "login" matches "Login" because letter
    // case is ignored, and blanks alone are no name. The third is compared as typed, so it passes,
    // and is stored without its outer blanks.
    shell.dialogs.name("login"); // another letter case
    shell.dialogs.name("   ");
    shell.dialogs.name("  Login  "); // blanks round a used name: the typed text is another name
    w.runCommand(CmdNew);

    EXPECT_EQ(shell.reporter.lines(), QStringList({kUsed, kIncorrect}));
    ASSERT_EQ(shell.forms.count(), 2);
    EXPECT_EQ(shell.forms.name(1), "Login");
    EXPECT_TRUE(shell.forms.at(1).title.isEmpty());
    EXPECT_EQ(shell.forms.at(1).fillAction, shell.settings.defaultFillAction);
    EXPECT_EQ(shell.forms.at(1).fieldsLinking, shell.settings.defaultFieldsLinking);
    EXPECT_EQ(w.currentPage(), EditorPage(1));
    EXPECT_EQ(w.leftPanel()->selectedPage(), EditorPage(1));
    EXPECT_EQ(w.editorPages().size(), 2);
    EXPECT_EQ(shell.storage.formSaves, 1);
    // This reads the copy handed to the storage, so it shows that the save came after the form was
    // added.
    EXPECT_EQ(shell.storage.storedForms.name(1), "Login");
    EXPECT_FALSE(w.isPressed(CmdNew));
    EXPECT_TRUE(shell.dialogs.asked.first().naming);
}

TEST(FormCommands, NewCancelledOrLockedChangesNothing) {
    Shell shell({"a"});
    CMainWindow& w = shell.start();
    shell.dialogs.cancel();
    w.runCommand(CmdNew);
    EXPECT_EQ(shell.forms.count(), 1);
    EXPECT_EQ(shell.storage.formSaves, 0);
    EXPECT_FALSE(w.isPressed(CmdNew));

    w.setFormsLocked(true);
    w.runCommand(CmdNew);
    w.runCommand(CmdDuplicate);
    w.runCommand(CmdDelete);
    EXPECT_EQ(shell.reporter.lines(), QStringList(3, "ATTENTION!: You need to unlock Forms"));
    // The one dialog is the cancelled New from above: while locked, the commands refuse before
    // they ask for anything.
    EXPECT_EQ(shell.dialogs.asked.size(), 1);
}

TEST(FormCommands, DuplicateCopiesEverythingButTheName) {
    Shell shell({"Login", "other"});
    // The values are put into the stored forms before the window starts, so that the copy has
    // something other than defaults to carry over.
    shell.storage.storedForms.fillAction(0) = 2;
    shell.storage.storedForms.fieldsLinking(0) = 1;
    // The 1 is the position of "Norway" among the options, counted from 0.
    FormField select{"select", "country", "Norway", {"Denmark", "Norway"}, 1, "c1"};
    shell.storage.storedForms.fields(0).append(select);
    CMainWindow& w = shell.start();
    shell.click(PageFirstEditor);
    // This answers the confirmation, which comes before the first name is asked for.
    shell.reporter.answer(true);
    shell.dialogs.name("  Login  "); // trimmed first, then refused as used
    shell.dialogs.name("LOGIN");
    shell.dialogs.name("  ");
    shell.dialogs.name(" Copy ");
    w.runCommand(CmdDuplicate);

    EXPECT_EQ(shell.reporter.lines(),
              QStringList({"Warning: Are you sure you want to duplicate 'Login' form?", kUsed, kUsed, kIncorrect}));
    ASSERT_EQ(shell.forms.count(), 3);
    // Comparing whole records with only the name changed also catches a member that duplication
    // forgets, as long as the record's comparison covers it.
    FormRecord expected = shell.forms.at(0);
    expected.name = "Copy";
    EXPECT_EQ(shell.forms.at(2), expected);
    EXPECT_EQ(w.currentPage(), EditorPage(2));
    EXPECT_EQ(shell.storage.formSaves, 1);
    EXPECT_TRUE(w.isPressed(CmdDuplicate)); // stays pressed until another command
}

TEST(FormCommands, DuplicateAndDeleteRefuseWithoutAFormOnShow) {
    // An empty list has its own message, distinct from the one for a list with forms but none on
    // show.
    Shell empty;
    CMainWindow& e = empty.start();
    e.runCommand(CmdDuplicate);
    e.runCommand(CmdDelete);
    EXPECT_EQ(empty.reporter.lines(), QStringList(2, "ATTENTION!: Forms list is empty"));

    Shell shell({"a"});
    CMainWindow& w = shell.start(); // the Settings page is on show
    w.runCommand(CmdDuplicate);
    w.runCommand(CmdDelete);
    // Skipping the question does not skip the need for a form on show.
    w.runCommand(CmdDeleteWithoutAsking);
    EXPECT_EQ(shell.reporter.lines(), QStringList({"ATTENTION!: Please, select the form you want to duplicate.",
                                                   "ATTENTION!: Please, select the form you want to delete.",
                                                   "ATTENTION!: Please, select the form you want to delete."}));
    EXPECT_FALSE(w.isPressed(CmdDuplicate));
    EXPECT_FALSE(w.isPressed(CmdDelete));
    EXPECT_EQ(shell.forms.count(), 1);

    shell.click(PageFirstEditor);
    shell.reporter.clear();
    // The user declines: the question is still logged, but the form stays and the button is
    // released.
    shell.reporter.answer(false);
    w.runCommand(CmdDelete);
    EXPECT_EQ(shell.reporter.lines(), QStringList({"Warning: Are you sure you want to delete 'a' form?"}));
    EXPECT_EQ(shell.forms.count(), 1);
    EXPECT_FALSE(w.isPressed(CmdDelete));
}

TEST(FormCommands, DeleteMovesTheLaterPagesDownWithTheirForms) {
    // The page shown afterwards keeps the deleted index unless that index is now past the end.
    // Deleting 1 of three shows the former form 2 at index 1; deleting 2 leaves indexes 0 and 1,
    // so 1 is shown.
    const struct {
        int deleted;
        QList<QByteArray> left;
        PageNumber shownAfter;
    } cases[] = {
        {0, {"b", "c"}, PageFirstEditor}, // the first: the one that followed it
        {1, {"a", "c"}, EditorPage(1)},   // the middle: the one that followed it
        {2, {"a", "b"}, EditorPage(1)},   // the last: the new last form
    };
    for (const auto& c : cases) {
        Shell shell({"a", "b", "c"});
        CMainWindow& w = shell.start();
        shell.click(EditorPage(c.deleted));
        shell.reporter.answer(true);
        w.runCommand(CmdDelete);
        ASSERT_EQ(shell.forms.count(), 2) << c.deleted;
        EXPECT_EQ(shell.forms.name(0), c.left[0]);
        EXPECT_EQ(shell.forms.name(1), c.left[1]);
        ASSERT_EQ(w.editorPages().size(), 2);
        for (int k = 0; k < 2; ++k) {
            // A null page stays null through the cast, so the check on the next line still catches
            // it.
            auto* page = static_cast<CWindowSavedNewItem*>(w.page(EditorPage(k)));
            ASSERT_NE(page, nullptr);
            // A page that kept its old index would show another form's data or point past the end
            // of the list, so index, shown name and tree text are checked together.
            EXPECT_EQ(page->formIndex(), k);
            EXPECT_EQ(page->shownName(), QString::fromUtf8(c.left[k]));
            EXPECT_EQ(w.leftPanel()->itemForPage(EditorPage(k))->text(0), QString::fromUtf8(c.left[k]));
        }
        EXPECT_EQ(w.page(EditorPage(2)), nullptr);
        EXPECT_EQ(w.currentPage(), c.shownAfter) << c.deleted;
        EXPECT_TRUE(w.page(c.shownAfter)->isVisible());
        EXPECT_EQ(shell.storage.formSaves, 1);
        EXPECT_FALSE(w.isPressed(CmdDelete));
    }
}

TEST(FormCommands, DeletingTheOnlyFormShowsTheFormsListAndCommand311DoesNotAsk) {
    Shell shell({"only"});
    CMainWindow& w = shell.start();
    shell.click(PageFirstEditor);
    w.runCommand(CmdDeleteWithoutAsking);
    // A confirmation would have been counted here, so zero means the form went without a question.
    EXPECT_EQ(shell.reporter.count(), 0);
    EXPECT_EQ(shell.forms.count(), 0);
    EXPECT_EQ(w.currentPage(), PageFormsList);
    EXPECT_TRUE(w.editorPages().isEmpty());
    EXPECT_EQ(shell.storage.formSaves, 1);
}
