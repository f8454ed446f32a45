#include "SingleInstance.h"

#include "TempFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <future>
#include <gtest/gtest.h>

namespace {

// QLocalServer needs an application object for its notifiers.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "bq_platform_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

// Runs a second start on another thread (it blocks in its own waits) while this one serves.
bool secondStartAsksToShow(const QString& folder) {
    auto result = std::async(std::launch::async, [folder] {
        SingleInstance second(folder);
        if (second.start() != SingleInstance::Start::Second)
            return false;
        return second.askRunningCopyToShow(5000);
    });
    QElapsedTimer timer;
    timer.start();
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
    app().processEvents();
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(secondStartAsksToShow(folder.path() + "/"));
    app().processEvents();
    EXPECT_EQ(shows, 2);
}

TEST(SingleInstance, SecondStartWithoutAListeningCopyEndsQuietly) {
    app();
    TempFolder folder;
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
        SingleInstance first(folder.path() + "/");
        ASSERT_EQ(first.start(), SingleInstance::Start::First);
    }
    SingleInstance next(folder.path() + "/");
    EXPECT_EQ(next.start(), SingleInstance::Start::First);
}

TEST(SingleInstance, AStrayLineIsNotAShowRequest) {
    app();
    TempFolder folder;
    SingleInstance first(folder.path() + "/");
    ASSERT_EQ(first.start(), SingleInstance::Start::First);
    int shows = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shows; });
    auto result = std::async(std::launch::async, [path = first.socketPath()] {
        QLocalSocket s;
        s.connectToServer(path);
        if (!s.waitForConnected(3000))
            return false;
        s.write("quit\n");
        s.waitForBytesWritten(3000);
        return s.waitForReadyRead(3000);
    });
    QElapsedTimer timer;
    timer.start();
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && timer.elapsed() < 5000)
        app().processEvents(QEventLoop::AllEvents, 20);
    result.get();
    app().processEvents();
    EXPECT_EQ(shows, 0);
}
