/*
 * Drives the help, about and update check pages as real widgets, without showing them. The help
 * page reads the folder from HelpFolder(), while the update page reads a temporary ini file that
 * points it at a server on 127.0.0.1. That server answers from the test's own thread, so a test
 * that waits for a check has to keep processing events. Addresses meant for the browser end up in
 * OpenedUrls, and questions to the user go to a ScriptedReporter whose answer must be set before
 * the click that asks.
 */
#include "CWindowHelp.h"
#include "CWindowHelpAbout.h"
#include "CWindowHelpCheckUpdates.h"
#include "LocalHttpServer.h"
#include "ScriptedReporter.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <gtest/gtest.h>

// Takes the addresses the pages hand to the user's browser, instead of a browser.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Qt keeps URL handlers for the whole process and calls them by slot name, so "open" has to
    // stay a slot with exactly this name.
    OpenedUrls() {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Without this, the process-wide handlers would outlive the object they point to.
    ~OpenedUrls() override {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

namespace {

// Returns the items in reading order, each parent before its children. Children are prepended last
// to first, so the first child comes out next: for A with children B and C, taking A leaves C,
// then B and C in front of whatever was pending.
QList<QTreeWidgetItem*> allItems(QTreeWidget* tree) {
    QList<QTreeWidgetItem*> items;
    QList<QTreeWidgetItem*> pending;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        pending.append(tree->topLevelItem(i));
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.takeFirst();
        items.append(item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.prepend(item->child(i));
    }
    return items;
}

// Processes events instead of sleeping, because the local server and the pages' signals need this
// thread. The condition is tested once more at the end, so a change made in the last round still
// counts. A result of false means the time ran out.
bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

TEST(HelpPage, TheTreeListsEveryHelpPageAndShowsTheOneChosen) {
    const QString folder = HelpFolder();
    ASSERT_FALSE(folder.isEmpty()) << "run from the build tree, the help pages come from the sources";
    CWindowHelp help(folder);
    const QList<QTreeWidgetItem*> items = allItems(help.contents());
    QStringList listed;
    for (QTreeWidgetItem* item : items)
        listed.append(item->data(0, Qt::UserRole).toString());
    QStringList files = QDir(folder).entryList({"*.html"}, QDir::Files);
    // The tree keeps the order of the contents while entryList sorts by name, so a sorted copy is
    // compared. A page listed twice makes the lists differ just as a missing one does.
    QStringList sortedListed = listed;
    sortedListed.sort();
    EXPECT_EQ(sortedListed, files); // every page once, and nothing that is not there
    EXPECT_EQ(help.pageOnShow(), "introduction.html");

    for (QTreeWidgetItem* item : items) {
        // Changing the current item from code is enough to switch the page, so no mouse events are
        // needed.
        help.contents()->setCurrentItem(item);
        const QString file = item->data(0, Qt::UserRole).toString();
        EXPECT_EQ(help.pageOnShow(), file);
        // Each page's heading is its title in the contents.
        EXPECT_TRUE(help.viewer()->toPlainText().startsWith(item->text(0))) << file.toStdString();
    }
    // The loop leaves the last listed page on show, and Home has to lead back from there.
    help.homeButton()->click();
    EXPECT_EQ(help.pageOnShow(), "introduction.html");
}

TEST(HelpPage, LinksBetweenPagesStayInThePageAndOthersOpenInTheBrowser) {
    OpenedUrls opened;
    CWindowHelp help(HelpFolder());
    // Every link of every page leads to a help page or out to the web.
    const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    for (const HelpTopic& topic : help.topics()) {
        QFile file(QDir(HelpFolder()).filePath(topic.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        for (auto it = href.globalMatch(html); it.hasNext();) {
            const QString link = it.next().captured(1);
            // A colon marks a link with a scheme, such as https: or mailto:, which leads out of
            // the help and has no file to look for.
            if (link.contains(':'))
                continue;
            // Taking only the path drops a fragment, so "editor.html#keys" is looked up as
            // "editor.html". A link that is nothing but a fragment has an empty path, which gives
            // the folder itself and passes.
            EXPECT_TRUE(QFileInfo::exists(QDir(HelpFolder()).filePath(QUrl(link).path())))
                << topic.file.toStdString() << " links to " << link.toStdString();
        }
    }

    // Emitting the viewer's signal stands in for a click on a link, which would need a laid out
    // page and a position in it.
    emit help.viewer()->anchorClicked(QUrl("editor.html"));
    EXPECT_EQ(help.pageOnShow(), "editor.html");
    EXPECT_EQ(help.contents()->currentItem()->data(0, Qt::UserRole).toString(), "editor.html");
    EXPECT_TRUE(help.backButton()->isEnabled());
    // Back has to move the selection in the tree together with the page, or the two would name
    // different topics.
    help.backButton()->click();
    EXPECT_EQ(help.pageOnShow(), "introduction.html");
    EXPECT_EQ(help.contents()->currentItem()->data(0, Qt::UserRole).toString(), "introduction.html");

    // Of these three links only the web address reaches the browser. The path that climbs out of
    // the folder and the file address are neither opened nor shown, so the page on show stays the
    // same.
    emit help.viewer()->anchorClicked(QUrl("https://example.test/page"));
    emit help.viewer()->anchorClicked(QUrl("../../../etc/passwd"));
    emit help.viewer()->anchorClicked(QUrl("file:///etc/passwd"));
    EXPECT_EQ(opened.urls, QList<QUrl>({QUrl("https://example.test/page")}));
    EXPECT_EQ(help.pageOnShow(), "introduction.html");
}

TEST(HelpPage, WithoutAHelpFolderThePageStaysEmpty) {
    QTemporaryDir dir;
    // Covers both a path that does not exist and no path at all. The null string is a case of its
    // own, since QDir takes an empty path for the current directory.
    for (const QString& folder : {dir.filePath("missing"), QString()}) {
        CWindowHelp help(folder);
        EXPECT_EQ(help.contents()->topLevelItemCount(), 0);
        EXPECT_TRUE(help.viewer()->toPlainText().isEmpty());
        EXPECT_FALSE(help.showTopic("introduction.html"));
    }
}

TEST(HelpContents, LinesDepthsAndComments) {
    // Eight lines give four topics: the comment, the empty line, the line without a bar and the
    // one without a title are dropped. Two spaces make one level, so b.html has depth 1 and the
    // single space before e.html rounds down to 0. The six spaces before c.html would make 3, but
    // a topic goes at most one level below the one before it.
    const QList<HelpTopic> topics =
        ReadHelpContents("# comment\n\na.html | A\n  b.html | B\n      c.html | C\nno bar\nd.html |\n e.html | E\n");
    ASSERT_EQ(topics.size(), 4);
    EXPECT_EQ(topics[0].depth, 0);
    EXPECT_EQ(topics[1].depth, 1);
    EXPECT_EQ(topics[2].depth, 2); // three levels down from B is one below it
    EXPECT_EQ(topics[2].title, "C");
    EXPECT_EQ(topics[3].file, "e.html");
    EXPECT_EQ(topics[3].depth, 0);
}

TEST(AboutPage, ShowsTheNameWithTheVersionOfTheBuildAndOpensTheWebAddress) {
    OpenedUrls opened;
    CWindowHelpAbout about("Bramble Quill", "www.example.test", QPixmap(153, 165));
    // The first check ties the name to the version function, the second pins the text itself, so a
    // wrong version in both places would still show.
    EXPECT_EQ(about.nameEdit()->text(), "Bramble Quill " + RunningVersionText());
    EXPECT_EQ(about.nameEdit()->text(), "Bramble Quill 4.5");
    EXPECT_TRUE(about.nameEdit()->isReadOnly());
    EXPECT_EQ(about.versionEdit()->text(), " 4.5");
    EXPECT_TRUE(about.versionEdit()->isHidden());
    EXPECT_EQ(about.webLink()->accessibleName(), "www.example.test");
    EXPECT_TRUE(about.webLink()->text().contains("www.example.test"));
    EXPECT_TRUE(opened.urls.isEmpty());
    emit about.webLink()->linkActivated(about.webLink()->text());
    EXPECT_EQ(opened.urls, QList<QUrl>({QUrl("https://www.example.test")}));
}

namespace {

// A check page with all it depends on. The page is declared last and so destroyed first, while the
// reporter it refers to and the folder with its ini file still exist.
struct UpdatePage {
    QTemporaryDir dir;
    ScriptedReporter reporter;
    std::unique_ptr<CWindowHelpCheckUpdates> page;

    explicit UpdatePage(quint16 port) {
        {
            // The inner block ends the QSettings object, which writes the values to disk before
            // the page is given the path.
            QSettings ini(dir.filePath("bramblequill.ini"), QSettings::IniFormat);
            ini.setValue("update/host", QString("127.0.0.1:%1").arg(port));
            ini.setValue("update/webAddress", "www.example.test");
        }
        page = std::make_unique<CWindowHelpCheckUpdates>(dir.filePath("bramblequill.ini"), "Bramble Quill", reporter);
    }
    // Both buttons are tested because Cancel is switched off as soon as an abort is confirmed,
    // which alone does not mean that the check has ended.
    bool idle() const { return page->checkButton()->isEnabled() && !page->cancelButton()->isEnabled(); }
    // Plain text from the view has \n where the checker's log has \r\n, so the texts expected from
    // a page are written with \n.
    QString shown() const { return page->logView()->toPlainText(); }
};

} // namespace

TEST(CheckUpdatesPage, ACheckRunsWhileTheWindowKeepsGoingAndShowsItsLog) {
    LocalHttpServer server(LocalHttpServer::Mode::Answer, "HTTP/1.0 200 OK\r\n\r\nNews <b>bold</b>\n\n4.6;4.6;\n");
    UpdatePage p(server.port());
    EXPECT_EQ(p.shown(), "Please click the 'Check for updates' button");
    EXPECT_TRUE(p.idle());
    EXPECT_EQ(p.page->checkButton()->accessibleName(), "Check for updates");

    // The server cannot answer until this thread processes events, so right after the click the
    // buttons are sure to show a running check.
    p.page->checkButton()->click();
    EXPECT_FALSE(p.page->checkButton()->isEnabled());
    EXPECT_TRUE(p.page->cancelButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return p.idle(); }));
    // The view leaves out the log's last line break: for a newer version the log ends with two,
    // and one remains here.
    EXPECT_EQ(p.shown(),
              "News <b>bold</b>\n\n\nThe latest version of Bramble Quill is 4.6\nYou have Bramble Quill 4.5\n"
              "We recommend you to visit www.example.test, to download and install the latest version\n");
    EXPECT_TRUE(p.reporter.reports().isEmpty());
    // The server's markup is text, and its address is a link the user may click.
    const QString html = p.page->logView()->toHtml();
    EXPECT_FALSE(html.contains("<b>bold"));
    EXPECT_TRUE(html.contains("href=\"http://www.example.test\""));
}

TEST(CheckUpdatesPage, CancelAsksAndOnlyYesAbortsThenASecondCheckRuns) {
    LocalHttpServer stalling(LocalHttpServer::Mode::Stall);
    UpdatePage p(stalling.port());
    p.page->checkButton()->click();
    // Waiting for this line makes sure that the check is already past connecting when Cancel is
    // pressed.
    ASSERT_TRUE(waitFor([&] { return p.shown().contains("Getting information"); }));

    // The question is asked during the click, so the answer has to be in place before it.
    p.reporter.answer(false);
    p.page->cancelButton()->click();
    EXPECT_EQ(p.reporter.lines(), QStringList({"Warning: Do you want to abort checking?"}));
    // Here the wait is expected to run out: after a No the check must still be busy 300 ms later.
    EXPECT_FALSE(waitFor([&] { return p.idle(); }, 300));
    EXPECT_TRUE(p.page->checker().isRunning());

    p.reporter.answer(true);
    // Escape takes the same way as the Cancel button and asks again, which makes two questions in
    // all.
    QTest::keyClick(p.page.get(), Qt::Key_Escape);
    EXPECT_EQ(p.reporter.count(), 2);
    EXPECT_FALSE(p.page->cancelButton()->isEnabled());
    // Two seconds is far below the checker's default limit of 30000 ms, so an end within it comes
    // from the abort and not from the time limit.
    ASSERT_TRUE(waitFor([&] { return p.idle(); }, 2000));
    EXPECT_TRUE(p.shown().endsWith("Failed\nPlease visit www.example.test to download the latest version"))
        << p.shown().toStdString();

    // Cancel with no check running asks nothing.
    QTest::keyClick(p.page.get(), Qt::Key_Escape);
    EXPECT_EQ(p.reporter.count(), 2);

    LocalHttpServer answering(LocalHttpServer::Mode::Answer, "HTTP/1.0 200 OK\r\n\r\n\n\n4.5;4.5;\n");
    {
        // The page already exists when the ini file gets the new port. The second check can only
        // succeed if the page reads the server afresh for it, since the old one still stalls.
        QSettings ini(p.dir.filePath("bramblequill.ini"), QSettings::IniFormat);
        ini.setValue("update/host", QString("127.0.0.1:%1").arg(answering.port()));
    }
    QTest::keyClick(p.page.get(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return p.idle(); }));
    EXPECT_EQ(p.shown().toStdString(), "The latest version of Bramble Quill is 4.5\nYou have the latest version");
}

TEST(CheckUpdatesPage, LogLinksAreOnlyWebAddressesAndOpenOnlyWhenClicked) {
    OpenedUrls opened;
    // One line holds a web address, markup and two other schemes. Only the web address becomes a
    // link, and the comma after it stays outside; the markup is escaped and the rest remains text.
    const QString html = CWindowHelpCheckUpdates::LogToHtml(
        "see https://example.test/new, <script>x</script> javascript:alert(1) file:///etc/passwd\r\n");
    EXPECT_TRUE(html.contains("<a href=\"https://example.test/new\">https://example.test/new</a>,"));
    EXPECT_TRUE(html.contains("&lt;script&gt;"));
    EXPECT_EQ(html.count("<a "), 1);
    EXPECT_TRUE(opened.urls.isEmpty());

    LocalHttpServer none(LocalHttpServer::Mode::Stall);
    UpdatePage p(none.port());
    // The scheme is checked again on the click, so a link that did not come from LogToHtml is held
    // to the same rule.
    emit p.page->logView()->anchorClicked(QUrl("javascript:alert(1)"));
    emit p.page->logView()->anchorClicked(QUrl("https://example.test/new"));
    EXPECT_EQ(opened.urls, QList<QUrl>({QUrl("https://example.test/new")}));
}

TEST(HelpPages, EveryControlHasItsLabelAsAccessibleName) {
    LocalHttpServer none(LocalHttpServer::Mode::Stall);
    UpdatePage updates(none.port());
    CWindowHelp help(HelpFolder());
    CWindowHelpAbout about("Bramble Quill", "www.example.test", QPixmap(153, 165));
    // Each list belongs to the page at the same index in the array below, so the two have to be
    // kept in the same order.
    const QStringList expected[] = {
        {"Update log", "Check for updates", "Cancel"},
        {"Back", "Home", "Contents", "Help page"},
        {"Bramble Quill 4.5", "www.example.test"},
    };
    const QWidget* pages[] = {updates.page.get(), &help, &about};
    for (int i = 0; i < 3; ++i) {
        QStringList names;
        for (QWidget* w : pages[i]->findChildren<QWidget*>()) {
            // isHidden is true only for a widget hidden itself, so the children of a page that was
            // never shown still count, while the about page's hidden version field drops out.
            // Widgets that take no focus are skipped, and so is an inner widget that its parent
            // uses as focus proxy, since the parent is looked at itself.
            if (w->isHidden() || !w->focusPolicy() || w->parentWidget()->focusProxy() == w)
                continue;
            if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w))
                names.append(a->text(QAccessible::Name));
        }
        for (const QString& name : expected[i])
            EXPECT_TRUE(names.contains(name)) << name.toStdString();
        // An empty name would leave a screen reader with nothing to say for a control that can
        // take the focus.
        EXPECT_FALSE(names.contains(QString())) << i;
    }
}

#include "HelpPagesTest.moc"
