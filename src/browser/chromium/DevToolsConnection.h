#pragma once

#include "CommandConnection.h"

// DevTools commands and their replies, and events, over one transport. Sessions of attached
// targets (tabs, out-of-process frames) share the connection in flattened mode: a command names
// its session, and so does every event and reply.
class DevToolsConnection : public CommandConnection {
    Q_OBJECT
public:
    explicit DevToolsConnection(std::unique_ptr<DevToolsTransport> transport, QObject* parent = nullptr);

    // Sends a command and waits for its reply.
    Reply call(const QString& method, const QJsonObject& params = {}, const QString& sessionId = {},
               int timeoutMs = kDefaultTimeoutMs);
    // Sends a command without waiting; wait(id) collects the reply later. Replies nobody collects
    // are dropped with forget(id).
    int post(const QString& method, const QJsonObject& params = {}, const QString& sessionId = {});

signals:
    // A message the browser sent of its own accord (not a reply).
    void eventReceived(const QString& method, const QJsonObject& params, const QString& sessionId);

protected:
    std::optional<Answer> read(const QJsonObject& message) override;
    // A script's long string answer (a read of a large page): a general JSON parser takes longer over
    // its escaped quotes than the page took to write them.
    std::optional<Answer> readAtOnce(const QByteArray& message) override;
};
