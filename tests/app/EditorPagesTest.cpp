// The editor pages in the main window: made when first shown, renamed in the tree, asked about.
#include "CWindowRightPanel.h"
#include "ShellFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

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
