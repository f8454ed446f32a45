#pragma once

#include "HotKeyCommand.h"

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

// One running copy per user: a lock file "BramblequillMutex.lock" in the runtime folder, and a
// local socket "Bramblequill-<uid>" (owner only) on which the running copy listens. A second start
// connects to it and sends one request line: "show" (the running copy shows itself and decides how:
// the protect password first) or "run <command>" (one of the hot-key commands, by its name). The
// running copy answers "ok" to a request it takes and "refused" to any other line.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Start { First, Second, Failed };

    // folder: where the lock file and the socket live (RuntimeFolder() in the program).
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock. First: this is the only copy and it now listens for later starts.
    // Second: another copy holds the lock. Failed: the lock could not be made at all.
    Start start();

    // From a second start: asks the running copy to show its window. False when no running copy
    // answered (it is starting up or gone), which ends the second start quietly.
    bool askRunningCopyToShow(int timeoutMs = 3000);

    // What handing a command to the running copy came to.
    enum class Handover { Done, Refused, NoAnswer };
    // From a second start: asks the running copy to run a hot-key command. The wait is longer than
    // for showing, since the running copy may still be starting up.
    Handover askRunningCopyToRun(HotKeyCommand command, int timeoutMs = 15000);

    QString lockPath() const { return m_lockPath; }
    QString socketPath() const { return m_socketPath; }

signals:
    // A later start asked this copy to show itself.
    void showRequested();
    // A later start asked this copy to run a hot-key command.
    void commandRequested(HotKeyCommand command);

private:
    void onNewConnection();
    Handover sendRequest(const QByteArray& line, int timeoutMs);

    QString m_lockPath;
    QString m_socketPath;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
