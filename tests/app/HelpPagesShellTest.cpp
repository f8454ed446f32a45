/*
 * Sends the main window its About and Help commands and looks inside the pages for the widgets
 * they should host, so a page that is registered but empty fails the test.
 */
#include "CWindowHelp.h"
#include "CWindowHelpAbout.h"
#include "CWindowHelpCheckUpdates.h"
#include "ShellFixture.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>

// The Help branch of the tree leads to the help pages themselves.
TEST(HelpPagesInTheShell, TheHelpCommandsShowTheirPagesInThePageHost) {
    Shell shell({"bank"});
    CMainWindow& w = shell.start();
    w.runCommand(CmdAbout);
    EXPECT_EQ(w.currentPage(), PageAbout);
    const auto* about = w.page(PageAbout)->findChild<CWindowHelpAbout*>();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->nameEdit()->text(), "Bramble Quill 4.5");
    // Looked up while About is on show: this page's widget has to be there before its first visit.
    EXPECT_NE(w.page(PageCheckUpdates)->findChild<CWindowHelpCheckUpdates*>(), nullptr);

    w.runCommand(CmdHelp);
    EXPECT_EQ(w.currentPage(), PageHelp);
    EXPECT_EQ(shell.treeTexts(), QStringList({"About", "Help", "Check for updates"}));
    auto* help = w.page(PageHelp)->findChild<CWindowHelp*>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->pageOnShow(), "introduction.html");

    // With BQ_SCREENSHOT_DIR set, the README's picture of the help page is taken here.
    const QString folder = qEnvironmentVariable("BQ_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        w.resize(1000, 640);
        w.show();
        help->showTopic("hotkeys.html");
        // The wait runs the event loop, so the new topic is laid out and painted before the window
        // is grabbed.
        QTest::qWait(200);
        EXPECT_TRUE(w.grab().save(QDir(folder).filePath("help-page.png"), "PNG"));
    }
}
