/*
 * Writes DevTools commands as JSON and sorts incoming messages into answers and events. Sending
 * gives an id, and waiting on that id collects the reply, so the two steps can be done together or
 * apart. Long string answers are picked out of the raw bytes, while other messages are read from a
 * parsed object.
 */
#include "DevToolsConnection.h"

DevToolsConnection::DevToolsConnection(std::unique_ptr<DevToolsTransport> transport, QObject* parent)
    : CommandConnection(std::move(transport), "devtools", "BQ_DEVTOOLS_TRACE", parent) {}

int DevToolsConnection::post(const QString& method, const QJsonObject& params, const QString& sessionId) {
    QJsonObject message{{QStringLiteral("method"), method}};
    if (!params.isEmpty()) {
        message.insert(QStringLiteral("params"), params);
    }
    // An empty session id leaves the field out, which addresses the command to the browser itself
    // instead of an attached target.
    if (!sessionId.isEmpty()) {
        message.insert(QStringLiteral("sessionId"), sessionId);
    }
    return send(method, message);
}

std::optional<CommandConnection::Answer> DevToolsConnection::readAtOnce(const QByteArray& message) {
    // {"id":N,"result":{"result":{"type":"string","value":"..."}}} with ,"sessionId":"..." before the
    // last brace or not, as the browser writes a script's answer; anything else goes the general way.
    const QByteArrayView text(message);
    qsizetype at = 0;
    int id = 0;
    QByteArray answer;
    QByteArrayView session;
    // The tests run in the order of the text, each starting where the last one stopped. The size
    // test comes first, so short messages cost one comparison. The session is read only to get
    // past it, and the final position must be the end of the text, so an extra field sends the
    // message to read().
    if (text.size() < kAtOnceSize || !Expect(text, &at, R"({"id":)") || !ReadId(text, &at, &id) ||
        !Expect(text, &at, R"(,"result":{"result":{"type":"string","value":)") || !ReadString(text, &at, &answer) ||
        !Expect(text, &at, "}}") || (Expect(text, &at, R"(,"sessionId":)") && !ReadPlainString(text, &at, &session)) ||
        !Expect(text, &at, "}") || at != text.size()) {
        return std::nullopt;
    }
    return StringAnswer(id, std::move(answer));
}

DevToolsConnection::Reply DevToolsConnection::call(const QString& method, const QJsonObject& params,
                                                   const QString& sessionId, int timeoutMs) {
    return wait(post(method, params, sessionId), timeoutMs);
}

std::optional<CommandConnection::Answer> DevToolsConnection::read(const QJsonObject& message) {
    const QJsonValue idValue = message.value(QStringLiteral("id"));
    // A numeric id marks an answer. Without one the message goes out as an event, with absent
    // fields as empty values.
    if (!idValue.isDouble()) {
        emit eventReceived(message.value(QStringLiteral("method")).toString(),
                           message.value(QStringLiteral("params")).toObject(),
                           message.value(QStringLiteral("sessionId")).toString());
        return std::nullopt;
    }
    Answer answer;
    answer.id = idValue.toInt();
    // The presence of "error" decides the outcome: {"id":7,"error":{"message":"No target"}} gives
    // id 7, ok false and the text "No target".
    if (message.contains(QStringLiteral("error"))) {
        answer.reply.error =
            message.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    } else {
        answer.reply.ok = true;
        answer.reply.result = message.value(QStringLiteral("result")).toObject();
    }
    return answer;
}
