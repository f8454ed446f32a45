#pragma once

#include <QObject>

class QSocketNotifier;

// The end of the desktop session without a session manager arrives as SIGTERM or SIGHUP; the
// program then ends in order (placement, settings and forms saved) instead of dying mid-way.
// The handler only writes a byte into a pipe; the event loop reads it and emits the signal.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void onReadable();
    QSocketNotifier* m_notifier = nullptr;
};
