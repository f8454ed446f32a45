#include "UpdateChecker.h"

#include "LocalHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// These lines stay in the log only when a check fails. A list that could be read clears them, so
// the successful cases expect the result alone.
const QString kConnecting = "Connecting to www.example.test ...\r\nConnected\r\nGetting information\r\n";
const QString kFailed = "Failed\r\nPlease visit www.example.test to download the latest version\r\n";
const QString kRecommend = "We recommend you to visit www.example.test, to download and install the latest version\r\n";

UpdateServer localServer(quint16 port) {
    UpdateServer server;
    server.host = "127.0.0.1";
    server.port = port;
    server.webAddress = "www.example.test";
    return server;
}

// Runs one check to its end with the test's thread serving; returns how many posts said "ended".
int runToEnd(UpdateChecker& checker, int limitMs = 10000) {
    int ended = 0;
    // The checker outlives this function, and the lambda refers to a local variable. Destroying
    // the context ends the connection, and as it lives in the test's thread, posts from the
    // checker's thread are queued and counted here.
    QObject context;
    QObject::connect(&checker, &UpdateChecker::posted, &context, [&](bool end) { ended += end; });
    EXPECT_TRUE(checker.start());
    QElapsedTimer clock;
    clock.start();
    while (ended == 0 && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The thread may have posted more after the first end. Waiting for it and then delivering what
    // is queued lets a second "ended" show up as a count of 2.
    checker.waitForThread();
    QCoreApplication::processEvents();
    return ended;
}

QByteArray answer(const QByteArray& body) {
    return "HTTP/1.0 200 OK\r\n\r\n" + body;
}

} // namespace

TEST(UpdateChecker, AnswersOfALocalServer) {
    // Each body is a message, an empty line and then the version records. In "a line for 4.5" the
    // record 4.6;4.5 addresses the running version, so its note takes the place of the
    // recommendation. 4.10 counts as newer than 4.5 because the minor numbers 10 and 5 are
    // compared, not the text. Without the empty line there is no list, and the connection lines
    // stay.
    const struct {
        const char* what;
        QByteArray answer;
        QString log;
        QByteArray note;
    } cases[] = {
        {"newer", answer("News\n\n4.6;4.6;\n"),
         "News\r\n\r\n\r\nThe latest version of Bramble Quill is 4.6\r\nYou have Bramble Quill 4.5\r\n" + kRecommend +
             "\r\n",
         ""},
        {"the same", answer("\n\n4.5;4.5;\n"),
         "The latest version of Bramble Quill is 4.5\r\nYou have the latest version\r\n", ""},
        {"older", answer("\n\n4.4;4.4;\n"),
         "The latest version of Bramble Quill is 4.4\r\nYou have the latest version\r\n", ""},
        {"4.10", answer("\n\n4.10;4.10;\n"),
         "The latest version of Bramble Quill is 4.10\r\nYou have Bramble Quill 4.5\r\n" + kRecommend + "\r\n", ""},
        {"a line for 4.5", answer("\n\n4.6;4.6;\n4.6;4.5;Free for you\n"),
         "The latest version of Bramble Quill is 4.6\r\n", "Free for you"},
        {"no separator", answer("4.6;4.6;\n"), kConnecting + "Getting information failed.\r\n" + kRecommend, ""},
    };
    for (const auto& c : cases) {
        LocalHttpServer server(LocalHttpServer::Mode::Answer, c.answer);
        UpdateChecker checker(localServer(server.port()), "Bramble Quill");
        // Stops at the first check that did not end exactly once, as its log would not be
        // complete.
        ASSERT_EQ(runToEnd(checker), 1) << c.what;
        EXPECT_EQ(checker.logText(), c.log) << c.what;
        EXPECT_EQ(checker.note(), c.note) << c.what;
        EXPECT_FALSE(checker.isRunning());
        // The host in the request carries the port, which the system picks anew for each server.
        EXPECT_EQ(server.request(), UpdateRequest("127.0.0.1:" + QByteArray::number(server.port()))) << c.what;
    }
}

TEST(UpdateChecker, AServerThatClosesEarlyFails) {
    // The server closes only after it has read the request, so the log gets as far as "Getting
    // information" before it fails.
    LocalHttpServer server(LocalHttpServer::Mode::CloseEarly);
    UpdateChecker checker(localServer(server.port()), "Bramble Quill");
    ASSERT_EQ(runToEnd(checker), 1);
    EXPECT_EQ(checker.logText(), kConnecting + kFailed);
}

TEST(UpdateChecker, NoServerGivesTheConnectionFailure) {
    quint16 port;
    {
        // Listening on port 0 finds a free port, and the end of the block closes it again, so the
        // check then meets a port where nobody listens.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    UpdateChecker checker(localServer(port), "Bramble Quill");
    ASSERT_EQ(runToEnd(checker), 1);
    EXPECT_EQ(checker.logText(), "Connecting to www.example.test ...\r\nCannot connect to Tallowmere\r\n"
                                 "Please check your internet connection and firewall settings\r\n" +
                                     kFailed);
}

TEST(UpdateChecker, AnAbortWhileTheServerStallsEndsSoonAndASecondCheckRunsNormally) {
    LocalHttpServer stalling(LocalHttpServer::Mode::Stall);
    UpdateChecker checker(localServer(stalling.port()), "Bramble Quill");
    int ended = 0;
    // Declared after the counter and so destroyed before it, which ends the connection while the
    // counter still exists.
    QObject context;
    QObject::connect(&checker, &UpdateChecker::posted, &context, [&](bool end) { ended += end; });
    ASSERT_TRUE(checker.start());
    EXPECT_FALSE(checker.start()); // one check at a time
    QElapsedTimer clock;
    clock.start();
    // The abort is meant to hit the wait for an answer, so the check first has to get past
    // connecting.
    while (!checker.logText().contains("Getting information") && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(checker.logText().contains("Getting information"));
    // The server says nothing; the check keeps waiting for it.
    for (clock.restart(); clock.elapsed() < 400;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(checker.isRunning());
    EXPECT_EQ(ended, 0);

    // Restarted so that the limit below measures only the time from the abort to the end. Under
    // 1000 ms rules out the default time limit of 30000 ms.
    clock.restart();
    checker.requestAbort();
    while (ended == 0 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(ended, 1);
    EXPECT_LT(clock.elapsed(), 1000);
    // An abort leaves the same text as a failed check.
    EXPECT_EQ(checker.logText(), kConnecting + kFailed);

    LocalHttpServer answering(LocalHttpServer::Mode::Answer, answer("\n\n4.5;4.5;\n"));
    // A check that has posted its end can be followed by another on the same object, with a
    // different server. The new log holds nothing of the aborted check.
    checker.setServer(localServer(answering.port()));
    ASSERT_EQ(runToEnd(checker), 1);
    EXPECT_EQ(checker.logText(), "The latest version of Bramble Quill is 4.5\r\nYou have the latest version\r\n");
}

TEST(UpdateChecker, AServerThatNeverAnswersEndsAtTheTimeLimit) {
    LocalHttpServer server(LocalHttpServer::Mode::Stall);
    UpdateChecker checker(localServer(server.port()), "Bramble Quill");
    EXPECT_EQ(UpdateChecker::kDefaultTimeLimitMs, 30000);
    checker.setTimeLimitMs(600);
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(runToEnd(checker), 1);
    // The lower bound shows that the check really waited for its limit of 600 ms, with 50 ms of
    // slack for coarse timers.
    EXPECT_GE(clock.elapsed(), 550);
    EXPECT_EQ(checker.logText(), kConnecting + kFailed);
}

TEST(UpdateChecker, AFiveMegabyteAnswerIsCutOffAndFails) {
    // A valid list padded far beyond what a list needs: the check must not read it whole.
    QByteArray body = "\n\n9.9;9.9;\n" + QByteArray(5 * 1024 * 1024, 'x');
    LocalHttpServer server(LocalHttpServer::Mode::Answer, answer(body));
    UpdateChecker checker(localServer(server.port()), "Bramble Quill");
    ASSERT_EQ(runToEnd(checker), 1);
    EXPECT_EQ(checker.logText(), kConnecting + kFailed);
}

TEST(UpdateChecker, TheServerAndTheWebAddressComeFromTheIniFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("bramblequill.ini");
    // No ini file exists yet, so this reads the defaults.
    UpdateServer defaults = ReadUpdateServer(path);
    EXPECT_EQ(defaults.host, "update.bramblequill.invalid");
    EXPECT_EQ(defaults.port, 80);
    EXPECT_EQ(defaults.webAddress, "www.bramblequill.invalid");
    // The host name leaves out port 80 but keeps others, as with 8080 below.
    EXPECT_EQ(defaults.hostName(), "update.bramblequill.invalid");
    {
        QSettings ini(path, QSettings::IniFormat);
        // The part after the colon becomes the port, the part before it the host.
        ini.setValue("update/host", "updates.example.test:8080");
        ini.setValue("update/webAddress", "www.example.test");
    }
    const UpdateServer server = ReadUpdateServer(path);
    EXPECT_EQ(server.host, "updates.example.test");
    EXPECT_EQ(server.port, 8080);
    EXPECT_EQ(server.webAddress, "www.example.test");
    EXPECT_EQ(server.hostName(), "updates.example.test:8080");
}
