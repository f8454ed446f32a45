#pragma once

#include "DevToolsTransport.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>

// Commands with ids and their replies, and events, over one transport. Sessions of attached
// targets (tabs, out-of-process frames) share the connection in flattened mode: a command names
// its session, and so does every event and reply.
//
// Waiting for a reply keeps the caller's event loop running (timers fire, windows paint); it never
// blocks the thread.
class DevToolsConnection : public QObject {
    Q_OBJECT
public:
    struct Reply {
        bool ok = false;
        QJsonObject result;
        QString error; // the browser's error message, or why no reply came
    };

    explicit DevToolsConnection(std::unique_ptr<DevToolsTransport> transport, QObject* parent = nullptr);
    ~DevToolsConnection() override;

    bool isOpen() const;
    QString closeReason() const { return m_closeReason; }

    // Sends a command and waits for its reply.
    Reply call(const QString& method, const QJsonObject& params = {}, const QString& sessionId = {},
               int timeoutMs = kDefaultTimeoutMs);
    // Sends a command without waiting; wait(id) collects the reply later. Replies nobody collects
    // are dropped with forget(id).
    int post(const QString& method, const QJsonObject& params = {}, const QString& sessionId = {});
    Reply wait(int id, int timeoutMs = kDefaultTimeoutMs);
    // Waits at most timeoutMs for the reply without collecting it; true when it is there (or will
    // never come, the connection having closed).
    bool ready(int id, int timeoutMs);
    void forget(int id);

    void close();

    static constexpr int kDefaultTimeoutMs = 15000;

signals:
    void event(const QString& method, const QJsonObject& params, const QString& sessionId);
    void replyArrived(int id);
    void closed();

private:
    void receive(const QByteArray& message);

    std::unique_ptr<DevToolsTransport> m_transport;
    int m_nextId = 1;
    QHash<int, Reply> m_replies;
    QHash<int, bool> m_awaited; // ids sent and not yet answered; false once forgotten
    QString m_closeReason;
    // With BQ_DEVTOOLS_TRACE set, every command's method and the time to its reply go to standard
    // error (no parameters or results: they hold what the user typed).
    bool m_trace = false;
    QElapsedTimer m_clock;
    QHash<int, std::pair<QString, qint64>> m_sent;
};
