#pragma once

#include "CommandConnection.h"

#include <QUrl>

// WebDriver BiDi commands with ids and their replies, and events, over one socket. A command's
// reply is matched by its id; everything else the browser sends is an event. A failed reply's
// error is the error code ("no such frame") and its message the browser's words for it.
class BidiConnection : public CommandConnection {
    Q_OBJECT
public:
    explicit BidiConnection(std::unique_ptr<DevToolsTransport> transport, QObject* parent = nullptr);

    Reply call(const QString& method, const QJsonObject& params = {}, int timeoutMs = kDefaultTimeoutMs);
    // Sends a command without waiting; wait(id) collects the reply, forget(id) drops it.
    int post(const QString& method, const QJsonObject& params = {});

signals:
    // A message the browser sent of its own accord (not a reply).
    void eventReceived(const QString& method, const QJsonObject& params);

protected:
    std::optional<Answer> read(const QJsonObject& message) override;
    std::optional<Answer> readAtOnce(const QByteArray& message) override;
};

// Where a WebDriver BiDi client opens its session with the browser at host and port.
QUrl BidiSessionUrl(const QString& host, int port);
