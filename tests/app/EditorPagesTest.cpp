// The editor pages in the main window: made when first shown, renamed in the tree, asked about.
#include "CCustomList.h"
#include "CUpdateViaImp.h"
#include "CWindowRightPanel.h"
#include "ShellFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

TEST(EditorPages, APageIsMadeTheFirstTimeItIsShown) {
    Shell shell({"a", "b", "c"});
    CMainWindow& w = shell.start();
    ASSERT_EQ(w.editorPages().size(), 3);
    for (CWindowSavedNewItem* page : w.editorPages())
        EXPECT_EQ(page, nullptr) << "nothing is made at start-up";

    shell.click(EditorPage(1));
    EXPECT_EQ(w.currentPage(), EditorPage(1));
    ASSERT_NE(w.editorPages().at(1), nullptr);
    EXPECT_EQ(w.editorPages().at(0), nullptr);
    EXPECT_TRUE(w.editorPages().at(1)->isVisible());
    EXPECT_EQ(w.editorPages().at(1)->shownName(), "b");
    EXPECT_EQ(w.editorPages().at(1)->geometry(), w.rightPanel()->rect());

    // Deleting an earlier form moves a made page down and leaves the others to be made later.
    shell.click(PageFirstEditor);
    shell.reporter.answer(true);
    w.runCommand(CmdDelete);
    ASSERT_EQ(w.editorPages().size(), 2);
    EXPECT_EQ(w.editorPages().at(0)->formIndex(), 0);
    EXPECT_EQ(w.editorPages().at(0)->shownName(), "b");
    EXPECT_EQ(w.editorPages().at(1), nullptr);
    EXPECT_EQ(static_cast<CWindowSavedNewItem*>(w.page(EditorPage(1)))->shownName(), "c");
}

TEST(EditorPages, ARenameOnThePageRenamesTheTreeItem) {
    Shell shell({"Login", "Shop"});
    CMainWindow& w = shell.start();
    shell.click(PageFirstEditor);
    CWindowSavedNewItem* page = w.editorPages().at(0);
    page->nameEdit()->setText("login");
    page->saveButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(shell.forms.name(0), "login");
    EXPECT_EQ(shell.storage.storedForms.name(0), "login");
    EXPECT_EQ(shell.treeTexts(), QStringList({"Settings", "Form filling settings", "Forms list", "  login", "  Shop"}));
    EXPECT_EQ(w.currentPage(), PageFirstEditor) << "the page stays on show";
    EXPECT_TRUE(shell.reporter.lines().isEmpty());
}

TEST(EditorPages, LeavingAChangedPageAsks) {
    Shell shell({"Login", "Shop"});
    CMainWindow& w = shell.start();
    shell.click(PageFirstEditor);
    CWindowSavedNewItem* page = w.editorPages().at(0);
    page->titleEdit()->setText("typed");
    shell.reporter.answer(false);
    shell.click(EditorPage(1));
    EXPECT_EQ(w.currentPage(), PageFirstEditor);
    EXPECT_EQ(shell.reporter.lines(), QStringList{"Warning: You didn't apply any changes. Do you want to reset them?"});
    shell.reporter.answer(true);
    shell.click(EditorPage(1));
    EXPECT_EQ(w.currentPage(), EditorPage(1));
    EXPECT_EQ(page->titleEdit()->text(), "title Login");
    EXPECT_FALSE(page->hasUnappliedChanges());
    EXPECT_EQ(shell.forms.at(0).title, "title Login");
}

TEST(EditorPages, UpdateFromCsvRunsTheUpdateDialogOnTheChosenFile) {
    Shell shell({"Login"});
    shell.storage.storedForms.fields(0) = {FormField{"text", "city", "old city", {}, -1, ""},
                                           FormField{"text", "user", "old user", {}, -1, ""}};
    CMainWindow& w = shell.start();
    shell.click(PageFirstEditor);
    CWindowSavedNewItem* page = w.editorPages().at(0);
    const QString csv = QStringLiteral(BQ_FIXTURES_DIR "/update-by-name-vertical.csv");

    // The file dialog, then the update dialog: read across first (answered No), then down (Yes).
    QStringList seen;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(modal); files && !seen.contains("files")) {
            seen << "files";
            // selectFile() leaves the name box alone while it has the focus, which it has once the
            // dialog is up: the accept then took nothing and the test waited for ever (on a loaded
            // machine, where the first tick came late). The name goes into the box as typed.
            files->selectFile(csv);
            if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(csv);
            static_cast<QDialog*>(files)->accept(); // as the Open button does
        } else if (auto* update = qobject_cast<CUpdateViaImp*>(modal)) {
            if (!seen.contains("across")) {
                seen << "across";
                shell.reporter.answer(false);
                update->updateButton()->click();
                EXPECT_EQ(update->list()->rowCount(), 3) << "keys and values from the first two records";
                EXPECT_TRUE(update->isVisible()) << "No keeps the dialog open";
                update->orientationList()->setCurrentIndex(1);
                shell.reporter.answer(true);
                update->updateButton()->click();
            }
        }
    });
    driver.start(10);
    page->updateFromCsvButton()->click();
    driver.stop();

    EXPECT_EQ(seen, QStringList({"files", "across"}));
    EXPECT_EQ(shell.forms.at(0).fields.at(0).value, "paris");
    EXPECT_EQ(shell.forms.at(0).fields.at(1).value, "alice");
    // The page shows the new values at once; nothing is marked or saved.
    EXPECT_EQ(page->fieldList()->text(0, 4), "paris");
    EXPECT_EQ(page->fieldList()->text(1, 4), "alice");
    EXPECT_FALSE(page->saveButton()->isEnabled());
    EXPECT_EQ(shell.storage.storedForms.fields(0).at(0).value, "old city");
    EXPECT_EQ(shell.reporter.lines(),
              QStringList(2, "Warning: Please verify the information in the table.\nDo you want to process update?"));
}
