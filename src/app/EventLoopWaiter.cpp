/*
 * Runs a nested event loop for the wait; zero or less returns at once, without processing events.
 */
#include "EventLoopWaiter.h"

#include <QEventLoop>
#include <QTimer>

void EventLoopWaiter::wait(int milliseconds) {
    if (milliseconds <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}
