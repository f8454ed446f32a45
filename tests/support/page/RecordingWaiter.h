#pragma once

#include "TestPage.h"
#include "Waiter.h"

// Returns at once and writes "wait <ms>" into the page's log, so that a test sees where in the
// sequence of writes and clicks the delay fell.
class RecordingWaiter : public Waiter {
public:
    explicit RecordingWaiter(PageLog log = std::make_shared<QStringList>()) : m_log(std::move(log)) {}

    void wait(int milliseconds) override {
        m_waits.append(milliseconds);
        m_log->append(QStringLiteral("wait %1").arg(milliseconds));
    }

    void setLog(PageLog log) { m_log = std::move(log); }
    const QList<int>& waits() const { return m_waits; }

private:
    PageLog m_log;
    QList<int> m_waits;
};
