/*
 * Exercises the single-instance lock and the local socket through which a second start reaches the
 * running copy. The running copy lives on the test's thread and answers from its event loop, while
 * the second start or raw client blocks on a worker thread. Each test therefore pumps events until
 * the worker's future is ready, then once more for signals still queued. Every test has a
 * temporary folder of its own, so locks and sockets do not meet.
 */
#include "SingleInstance.h"

#include "TempFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <future>
#include <gtest/gtest.h>

namespace {

// QLocalServer needs an application object for its notifiers.
QCoreApplication& app() {
    // QCoreApplication keeps references to argc and argv for its whole life, so they have to be
    // static.
    static int argc = 1;
    static char name[] = "bq_platform_tests";
    static char* argv[] = {name, nullptr};
    // Created once and left alive, so that all tests in the program share one application object.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

// Runs a second start on another thread (it blocks in its own waits) while this one serves.
bool secondStartAsksToShow(const QString& folder) {
    // The second object is built and used wholly on the worker thread. On this thread its blocking
    // wait would keep the first copy from answering.
    auto result = std::async(std::launch::async, [folder] {
        SingleInstance second(folder);
        if (second.start() != SingleInstance::Start::Second)
            return false;
        return second.askRunningCopyToShow(5000);
    });
    QElapsedTimer timer;
    timer.start();
    // The zero wait only polls the future; the time goes to processEvents(), which lets the first
    // copy serve. After 10 seconds the pumping stops, and get() waits for the worker to end by its
    // own timeout.
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && timer.elapsed() < 10000)
        app().processEvents(QEventLoop::AllEvents, 20);
    return result.get();
}

} // namespace

TEST(SingleInstance, SecondStartAsksTheRunningCopyToShowItself) {
    app();
    TempFolder folder;
    SingleInstance first(folder.path() + "/");
    ASSERT_EQ(first.start(), SingleInstance::Start::First);
    int shows = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shows; });

    EXPECT_TRUE(secondStartAsksToShow(folder.path() + "/"));
    // Takes in a signal that may still be queued when the second start already has its answer.
    app().processEvents();
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(secondStartAsksToShow(folder.path() + "/"));
    app().processEvents();
    EXPECT_EQ(shows, 2);
}

TEST(SingleInstance, SecondStartWithoutAListeningCopyEndsQuietly) {
    app();
    TempFolder folder;
    // Takes the lock file directly, without a SingleInstance behind it, so nothing serves the
    // socket.
    QLockFile held(folder.file("BramblequillMutex.lock"));
    ASSERT_TRUE(held.tryLock(0)); // a copy that holds the lock but is not listening (yet)
    SingleInstance second(folder.path() + "/");
    ASSERT_EQ(second.start(), SingleInstance::Start::Second);
    EXPECT_FALSE(second.askRunningCopyToShow(200));
}

TEST(SingleInstance, TheLockIsFreeAgainWhenTheFirstCopyEnds) {
    app();
    TempFolder folder;
    {
        // The inner block destroys the first copy before the next one tries the lock in the same
        // folder.
        SingleInstance first(folder.path() + "/");
        ASSERT_EQ(first.start(), SingleInstance::Start::First);
    }
    SingleInstance next(folder.path() + "/");
    EXPECT_EQ(next.start(), SingleInstance::Start::First);
}

// What a running copy makes of request lines sent straight to its socket: the answer to each and
// the signals it gave.
TEST(SingleInstance, OnlyTheKnownRequestsAreTakenAndEveryOtherLineIsRefused) {
    app();
    TempFolder folder;
    SingleInstance first(folder.path() + "/");
    ASSERT_EQ(first.start(), SingleInstance::Start::First);
    int shows = 0;
    QList<HotKeyCommand> commands;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shows; });
    QObject::connect(&first, &SingleInstance::commandRequested, [&](HotKeyCommand c) { commands.append(c); });
    // Sends one raw line to the running copy and returns its answer line, with the line end. A
    // failed step returns a text in brackets, so a mismatch shows whether connecting or answering
    // failed.
    const auto answerTo = [&](const QByteArray& line) {
        // The socket path is read here and copied into the worker, which therefore never touches
        // the first copy from its own thread.
        auto answer = std::async(std::launch::async, [path = first.socketPath(), line] {
            QLocalSocket s;
            s.connectToServer(path);
            if (!s.waitForConnected(3000))
                return QByteArray("(no connection)");
            s.write(line);
            s.waitForBytesWritten(3000);
            // An answer may arrive in pieces, so this waits for a whole line, up to 5 seconds for
            // each piece.
            while (!s.canReadLine())
                if (!s.waitForReadyRead(5000))
                    return QByteArray("(no answer)");
            return s.readLine();
        });
        QElapsedTimer timer;
        timer.start();
        while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && timer.elapsed() < 10000)
            app().processEvents(QEventLoop::AllEvents, 20);
        const QByteArray text = answer.get();
        app().processEvents();
        return text;
    };
    // The match is exact: another letter case, a trailing space or a carriage return before the
    // line end is enough to be refused. The accepted lines come last, so the signals counted below
    // also show that the refused ones set nothing off.
    const struct {
        QByteArray line;
        QByteArray answer;
    } cases[] = {
        {"quit\n", "refused\n"},
        {"run\n", "refused\n"},
        {"run \n", "refused\n"},
        {"run save-forms\n", "refused\n"},
        {"run Save-Form\n", "refused\n"},
        {"run fill-form \n", "refused\n"},
        {"run fill-form\r\n", "refused\n"},
        {"show \n", "refused\n"},
        {"run fill-and-submit\n", "ok\n"},
        {"run save-form\n", "ok\n"},
        {"show\n", "ok\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(answerTo(c.line), c.answer);
    }
    // One show line and two command lines were accepted, and the commands arrive in the order of
    // the table.
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(commands, (QList<HotKeyCommand>{HotKeyCommand::FillAndSubmit, HotKeyCommand::SaveForm}));
}

TEST(SingleInstance, ASecondStartHandsEachCommandToTheRunningCopy) {
    app();
    TempFolder folder;
    SingleInstance first(folder.path() + "/");
    ASSERT_EQ(first.start(), SingleInstance::Start::First);
    QList<HotKeyCommand> commands;
    QObject::connect(&first, &SingleInstance::commandRequested, [&](HotKeyCommand c) { commands.append(c); });
    for (HotKeyCommand command : {HotKeyCommand::SaveForm, HotKeyCommand::FillForm, HotKeyCommand::FillAndSubmit}) {
        // folder is captured by reference, which holds because get() below waits for the worker
        // before the folder goes away.
        auto result = std::async(std::launch::async, [&folder, command] {
            SingleInstance second(folder.path() + "/");
            // A worker that wrongly became the first copy reports NoAnswer, which fails the check
            // for Done.
            if (second.start() != SingleInstance::Start::Second)
                return SingleInstance::Handover::NoAnswer;
            return second.askRunningCopyToRun(command, 5000);
        });
        QElapsedTimer timer;
        timer.start();
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && timer.elapsed() < 10000)
            app().processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(result.get(), SingleInstance::Handover::Done);
        app().processEvents();
    }
    // Each handover finishes before the next begins, so the order is fixed.
    EXPECT_EQ(commands,
              (QList<HotKeyCommand>{HotKeyCommand::SaveForm, HotKeyCommand::FillForm, HotKeyCommand::FillAndSubmit}));
}

TEST(SingleInstance, TheSocketIsTheOwnersOnly) {
    app();
    TempFolder folder;
    SingleInstance first(folder.path() + "/");
    ASSERT_EQ(first.start(), SingleInstance::Start::First);
    // Only group and other bits are compared: mode 0600 leaves nothing after the mask, while 0660
    // would leave the group's read and write bits.
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(first.socketPath()) & others, QFile::Permissions());
}
