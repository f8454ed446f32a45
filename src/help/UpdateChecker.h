#pragma once

#include "UpdateProtocol.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>

class QThread;

// The log the worker writes and the page copies; one lock guards every change and every copy.
class UpdateLog {
public:
    void clear();
    void append(const QString& text);
    QString text() const;

private:
    mutable QMutex m_lock;
    QString m_text;
};

// The vendor's server and web address, from bramblequill.ini (update/host, update/webAddress).
struct UpdateServer {
    QString host = QStringLiteral("update.bramblequill.invalid");
    quint16 port = 80;
    QString webAddress = QStringLiteral("www.bramblequill.invalid");

    // The name the request line and the Host header carry ("host" or "host:port").
    QByteArray hostName() const;
};
// update/host may carry a port ("host:8080"); a missing file or key keeps the defaults.
UpdateServer ReadUpdateServer(const QString& iniPath);

// The update check: CheckForUpdates runs on its own thread (the program's only second one),
// writes its progress into the log and says so through posted(), which reaches the page's thread
// queued. The page only reads the log, asks to abort and starts a new check.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    // How long a server may take in all before the check gives up on it.
    static constexpr int kDefaultTimeLimitMs = 30000;

    UpdateChecker(UpdateServer server, QString displayName, QObject* parent = nullptr);
    // A check still running is aborted and its thread awaited (it sees the flag within 100 ms).
    ~UpdateChecker() override;

    void setServer(const UpdateServer& server) { m_server = server; }
    void setTimeLimitMs(int ms) { m_timeLimitMs = ms; }

    // False while a check runs.
    bool start();
    // True from start() until the worker's last post.
    bool isRunning() const { return m_running.load(); }
    // Sets the abort flag; the worker ends within about 100 ms and posts its end.
    void requestAbort() { m_abortRequested.store(true); }
    // Waits for the worker thread to end (the destructor and the tests; the page never blocks).
    void waitForThread();

    QString logText() const { return m_log.text(); }
    // The note of the version list's line for the running version's users, if any.
    QByteArray note() const;

signals:
    // The log changed; ended is true on the worker's last post.
    void posted(bool ended);

private:
    void CheckForUpdates();
    void post(bool ended) { emit posted(ended); }
    bool aborted() const { return m_abortRequested.load(); }

    UpdateServer m_server;
    QString m_displayName;
    int m_timeLimitMs = kDefaultTimeLimitMs;
    UpdateLog m_log;
    mutable QMutex m_noteLock;
    QByteArray m_note;
    std::atomic<bool> m_abortRequested{false};
    std::atomic<bool> m_running{false};
    QThread* m_thread = nullptr;
};
