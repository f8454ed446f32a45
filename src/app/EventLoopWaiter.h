#pragma once

#include "Waiter.h"

// Waits while the window keeps painting and timers keep running: a local event loop ended by a
// timer. Input to the main window is shut off meanwhile by the browser command (see BrowserCommands).
class EventLoopWaiter : public Waiter {
public:
    void wait(int milliseconds) override;
};
