#pragma once

#include "Waiter.h"

#include <QEventLoop>
#include <QTimer>

// Waits while the caller's event loop keeps running: windows paint, timers fire, browser replies
// arrive. The caller refuses a second browser command while one waits.
class EventLoopWaiter : public Waiter {
public:
    void wait(int milliseconds) override { WaitWithEvents(milliseconds); }

    static void WaitWithEvents(int milliseconds) {
        if (milliseconds <= 0) {
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
};
