#pragma once

#include "CommandConnection.h"

#include <QElapsedTimer>
#include <utility>

// A question sent before anyone waits for its answer, which serves the next caller that asks it:
// a caller about to ask many tabs the same thing sends every question first. The answer is taken
// once, and only while it is fresh; one nobody takes is dropped.
class AskedAhead {
public:
    // Keeps the question with that id, in place of any earlier one.
    void ask(CommandConnection& connection, int id) {
        drop(connection);
        m_id = id;
        m_askedAt.start();
    }
    // The id of a question still fresh, taken; 0 when there is none (the caller asks now).
    int take(CommandConnection& connection) {
        if (m_id != 0 && m_askedAt.elapsed() > kLifetimeMs) {
            drop(connection);
        }
        return std::exchange(m_id, 0);
    }
    void drop(CommandConnection& connection) {
        if (m_id != 0) {
            connection.forget(std::exchange(m_id, 0));
        }
    }

private:
    // The callers that ask ahead take the answers at once; what was true a second ago about a tab
    // (its focus, whether it is shown) may not be now.
    static constexpr qint64 kLifetimeMs = 1000;
    int m_id = 0;
    QElapsedTimer m_askedAt;
};
