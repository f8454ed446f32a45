#pragma once

#include "DevToolsTransport.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>

// Commands with ids and their replies, and events, over one WebDriver BiDi socket. A command's
// reply is matched by its id; everything else the browser sends is an event.
//
// Waiting for a reply keeps the caller's event loop running. When the socket closes (the browser
// quit or died) every command still waiting fails at once with the reason.
class BidiConnection : public QObject {
    Q_OBJECT
public:
    struct Reply {
        bool ok = false;
        QJsonObject result;
        QString error;   // the error code ("no such frame"), or why no reply came
        QString message; // the browser's words for it
    };

    explicit BidiConnection(std::unique_ptr<DevToolsTransport> transport, QObject* parent = nullptr);
    ~BidiConnection() override;

    bool isOpen() const;
    QString closeReason() const { return m_closeReason; }

    Reply call(const QString& method, const QJsonObject& params = {}, int timeoutMs = kDefaultTimeoutMs);
    // Sends a command without waiting; wait(id) collects the reply, forget(id) drops it.
    int post(const QString& method, const QJsonObject& params = {});
    Reply wait(int id, int timeoutMs = kDefaultTimeoutMs);
    // Waits at most timeoutMs for the reply without collecting it; true when it is there (or will
    // never come, the connection having closed).
    bool ready(int id, int timeoutMs);
    void forget(int id);

    void close();

    static constexpr int kDefaultTimeoutMs = 15000;

signals:
    void event(const QString& method, const QJsonObject& params);
    void replyArrived(int id);
    void closed();

private:
    void receive(const QByteArray& message);

    std::unique_ptr<DevToolsTransport> m_transport;
    int m_nextId = 1;
    QHash<int, Reply> m_replies;
    QHash<int, bool> m_awaited; // ids sent and not yet answered; false once forgotten
    QString m_closeReason;
    // With BQ_BIDI_TRACE set, every command's method and the time to its reply go to standard error
    // (no parameters or results: they hold what the user typed).
    bool m_trace = false;
    QElapsedTimer m_clock;
    QHash<int, std::pair<QString, qint64>> m_sent;
};
