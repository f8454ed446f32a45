#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT as a signal of the event loop, so that the program ends in order
// instead of dying mid-way: the desktop program at the end of a session without a session manager
// (placement, settings and forms saved), the tool on Ctrl+C (the browser's session let go). The
// handler only writes a byte into a pipe; the event loop reads it and emits the signal.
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
