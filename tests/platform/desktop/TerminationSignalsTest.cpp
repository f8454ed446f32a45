/*
 * Raises SIGTERM and SIGHUP in the test process and checks that both come out as Qt signals, in
 * that order, once the event loop runs.
 */
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>
#include <gtest/gtest.h>

TEST(TerminationSignals, TermAndHupArriveThroughTheEventLoop) {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "bq_platform_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    QList<int> received;
    {
        // Has to exist before the raises, since the default action of either signal ends the
        // process.
        TerminationSignals signals_;
        QObject::connect(&signals_, &TerminationSignals::terminationRequested, [&](int n) { received << n; });
        ::raise(SIGTERM);
        ::raise(SIGHUP);
        QElapsedTimer t;
        t.start();
        while (received.size() < 2 && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(received, QList<int>({SIGTERM, SIGHUP}));
}
