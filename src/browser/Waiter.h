#pragma once

// How the submit waits between filling a page and pressing its button. The desktop program waits
// while its window keeps painting and its timers keep running; tests record the wait.
class Waiter {
public:
    virtual ~Waiter() = default;
    virtual void wait(int milliseconds) = 0;
};
