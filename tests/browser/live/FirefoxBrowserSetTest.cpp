// Firefoxes the program starts, and ones started elsewhere reached at their BiDi endpoint.
#include "FirefoxBrowserSet.h"

#include "BidiConnection.h"
#include "CaptureDocument.h"
#include "FirefoxTab.h"
#include "LiveBackend.h"
#include "PageScript.h"
#include "WebSocketTransport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

// The first tab of the set whose title is title, once it has loaded; null when none comes.
TabPtr tabTitled(FirefoxBrowserSet& set, const QByteArray& title) {
    TabPtr found;
    LiveBackend::waitUntil(
        [&] {
            for (const TabPtr& tab : set.tabs()) {
                if (tab->title() == title && !tab->isBusy()) {
                    found = tab;
                    return true;
                }
            }
            return false;
        },
        30000);
    return found;
}

// The value of the one field the tab's page holds, as a capture saves it; "(none)" when the page
// cannot be read, "(N fields)" when it holds another number of them.
QByteArray onlyFieldValue(const TabPtr& tab) {
    DocumentPtr document = tab->document();
    if (!document) {
        return "(none)";
    }
    FieldList fields;
    CaptureDocument(*document, AppSettings(), fields);
    return fields.size() == 1 ? fields[0].value.toByteArray() : "(" + QByteArray::number(fields.size()) + " fields)";
}

bool processAlive(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace

TEST(FirefoxBrowserSet, AStartedFirefoxHasAProfileOfItsOwnAndClosesWithTheSet) {
    const QByteArray url = LiveBackend::page(
        "/started.html",
        "<html><head><title>Started</title></head><body><input name=\"here\" value=\"v\"></body></html>");
    QTemporaryDir data;
    FirefoxBrowserSet set({}, data.path(), QStringLiteral("firefox-esr"));
    set.setHeadless(true);
    QString error;
    EXPECT_FALSE(set.reach(&error));
    EXPECT_EQ(error, QStringLiteral("no browser was started"));
    const BrowserPtr browser = set.startBrowser(url, &error);
    ASSERT_TRUE(browser) << error.toStdString();
    EXPECT_FALSE(browser->version().isEmpty());
    const qint64 pid = browser->pid();
    EXPECT_TRUE(processAlive(pid));

    const QString profile = data.filePath(QStringLiteral("firefox-profile"));
    EXPECT_EQ(QFileInfo(profile).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    QFile prefs(profile + QStringLiteral("/user.js"));
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    const QByteArray text = prefs.readAll();
    EXPECT_TRUE(text.contains("user_pref(\"remote.active-protocols\", 1);"));
    EXPECT_TRUE(text.contains("user_pref(\"browser.shell.checkDefaultBrowser\", false);"));

    ASSERT_TRUE(set.reach(&error)) << error.toStdString();
    const TabPtr tab = tabTitled(set, "Started");
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->url(), url);
    EXPECT_EQ(tab->browserPid(), pid);
    EXPECT_EQ(onlyFieldValue(tab), "v");

    set.closeStarted();
    EXPECT_TRUE(LiveBackend::waitUntil([&] { return !processAlive(pid); }, 10000));
    EXPECT_FALSE(set.reach(&error));
}

TEST(FirefoxBrowserSet, AFirefoxStartedElsewhereIsReachedAtItsLoopbackEndpointOnly) {
    const QByteArray url = LiveBackend::page(
        "/elsewhere.html",
        "<html><head><title>Elsewhere</title></head><body><input name=\"far\" value=\"away\"></body></html>");
    FirefoxElsewhere other(url);
    ASSERT_TRUE(other.listening()) << other.said().toStdString();
    const quint16 port = other.port();

    QTemporaryDir data;
    QString error;
    {
        FirefoxBrowserSet set({QStringLiteral("127.0.0.1:9"), QStringLiteral("bidi:10.9.9.9:1"),
                               QStringLiteral("bidi:127.0.0.1:%1").arg(port)},
                              data.path());
        ASSERT_TRUE(set.reach(&error)) << error.toStdString();
        ASSERT_EQ(set.browsers().size(), 1);
        // Not a process of the program's, but its windows are found by its process id all the same.
        EXPECT_FALSE(set.browsers()[0]->ownsProcess());
        EXPECT_EQ(set.browsers()[0]->pid(), other.process().processId());
        const TabPtr tab = tabTitled(set, "Elsewhere");
        ASSERT_TRUE(tab);
        EXPECT_EQ(onlyFieldValue(tab), "away");

        // Another machine's port is never reached, and says why.
        EXPECT_FALSE(set.attach(QStringLiteral("bidi:10.9.9.9:1"), &error));
        EXPECT_TRUE(error.contains(QStringLiteral("10.9.9.9"))) << error.toStdString();

        // While the set holds the browser's one session, another client is told why it is refused.
        FirefoxBrowserSet second({QStringLiteral("bidi:127.0.0.1:%1").arg(port)}, data.path());
        EXPECT_FALSE(second.reach(&error));
        EXPECT_TRUE(error.contains(QStringLiteral("another program holds it"))) << error.toStdString();

        // The set ends only its session: the browser goes on.
        set.closeStarted();
        EXPECT_EQ(other.process().state(), QProcess::Running);
    }
    // Its session went with the set, and the next client gets one: Firefox allows one at a time.
    FirefoxBrowserSet next({QStringLiteral("bidi:127.0.0.1:%1").arg(port)}, data.path());
    EXPECT_TRUE(next.reach(&error)) << error.toStdString();
    next.closeAll();

    // A client that goes without ending its session, as a killed program does (its socket simply
    // closes), leaves the session with Firefox, which then refuses everyone until it restarts.
    {
        auto transport = std::make_unique<WebSocketTransport>();
        ASSERT_TRUE(transport->open(BidiSessionUrl(QStringLiteral("127.0.0.1"), port), 5000, &error))
            << error.toStdString();
        BidiConnection abandoned(std::move(transport));
        ASSERT_TRUE(
            abandoned.call(QStringLiteral("session.new"), {{QStringLiteral("capabilities"), QJsonObject()}}).ok);
    }
    FirefoxBrowserSet afterKill({QStringLiteral("bidi:127.0.0.1:%1").arg(port)}, data.path());
    EXPECT_FALSE(afterKill.reach(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("freed only when Firefox restarts"))) << error.toStdString();
}

// A document whose sandbox is there without the helper in it (taken out here on purpose; no page can
// reach the sandbox) is read all the same: the first read, sent without the helper because the
// sandbox was there, goes again with it.
TEST(FirefoxBrowserSet, ADocumentWhoseSandboxLostTheHelperIsStillRead) {
    LiveBackend& live = LiveBackend::of(Backend::Firefox);
    ASSERT_TRUE(live.ok()) << live.error().toStdString();
    const QByteArray url =
        LiveBackend::page("/lost-helper.html", "<html><body><input name=\"kept\" value=\"here\"></body></html>");
    const TabPtr tab = live.open(url);
    ASSERT_TRUE(tab);
    const auto firefox = std::static_pointer_cast<FirefoxTab>(tab);
    const auto taken = firefox->connection()->call(
        QStringLiteral("script.evaluate"),
        {{QStringLiteral("expression"), QStringLiteral("delete globalThis.__bramblequill")},
         {QStringLiteral("target"), QJsonObject{{QStringLiteral("context"), firefox->context()},
                                                {QStringLiteral("sandbox"), QString::fromLatin1(kPageWorldName)}}},
         {QStringLiteral("awaitPromise"), false}});
    ASSERT_TRUE(taken.ok) << taken.error.toStdString();
    ASSERT_TRUE(taken.result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toBool());
    EXPECT_EQ(onlyFieldValue(tab), "here");
    live.close(tab);
}
