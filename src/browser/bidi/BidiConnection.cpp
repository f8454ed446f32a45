/*
 * Turns WebDriver BiDi messages into the answers and events of the shared command connection.
 * Commands go out through post(), and call() is post() followed by a wait for that id. Incoming
 * text is read either by readAtOnce(), which knows one exact shape, or by read(), which takes a
 * parsed object and gives an answer or emits an event.
 */
#include "BidiConnection.h"

BidiConnection::BidiConnection(std::unique_ptr<DevToolsTransport> transport, QObject* parent)
    : CommandConnection(std::move(transport), "bidi", "BQ_BIDI_TRACE", parent) {}

int BidiConnection::post(const QString& method, const QJsonObject& params) {
    // BiDi expects params in every command, so an empty object is sent too.
    return send(method, QJsonObject{{QStringLiteral("method"), method}, {QStringLiteral("params"), params}});
}

BidiConnection::Reply BidiConnection::call(const QString& method, const QJsonObject& params, int timeoutMs) {
    return wait(post(method, params), timeoutMs);
}

std::optional<CommandConnection::Answer> BidiConnection::readAtOnce(const QByteArray& message) {
    // {"type":"success","id":N,"result":{"realm":"...","type":"success","result":{"type":"string",
    // "value":"..."}}}, as Firefox writes a script's answer that is a string; anything else goes the
    // general way.
    const QByteArrayView text(message);
    qsizetype at = 0;
    int id = 0;
    QByteArrayView realm;
    QByteArray answer;
    // The order of the tests is the grammar: each step moves the position on for the next, and the
    // first mismatch ends the chain. The last test refuses text left over after the closing
    // braces.
    if (text.size() < kAtOnceSize || !Expect(text, &at, R"({"type":"success","id":)") || !ReadId(text, &at, &id) ||
        !Expect(text, &at, R"(,"result":{"realm":)") || !ReadPlainString(text, &at, &realm) ||
        !Expect(text, &at, R"(,"type":"success","result":{"type":"string","value":)") ||
        !ReadString(text, &at, &answer) || !Expect(text, &at, "}}}") || at != text.size()) {
        return std::nullopt;
    }
    // The realm is still a view into the message, so it is copied here; FirefoxDocument keeps it
    // to address later scripts.
    return StringAnswer(
        id, std::move(answer),
        {{QStringLiteral("realm"), QString::fromLatin1(realm)}, {QStringLiteral("type"), QStringLiteral("success")}});
}

std::optional<CommandConnection::Answer> BidiConnection::read(const QJsonObject& message) {
    const QString type = message.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("event")) {
        emit eventReceived(message.value(QStringLiteral("method")).toString(),
                           message.value(QStringLiteral("params")).toObject());
        return std::nullopt;
    }
    const QJsonValue idValue = message.value(QStringLiteral("id"));
    if (!idValue.isDouble()) {
        return std::nullopt; // an error about a message without an id: nobody waits for it
    }
    Answer answer;
    answer.id = idValue.toInt();
    // Any type other than success is taken as an error, with ok left unset by this function.
    if (type == QLatin1String("success")) {
        answer.reply.ok = true;
        answer.reply.result = message.value(QStringLiteral("result")).toObject();
    } else {
        answer.reply.error = message.value(QStringLiteral("error")).toString();
        answer.reply.message = message.value(QStringLiteral("message")).toString();
    }
    return answer;
}

QUrl BidiSessionUrl(const QString& host, int port) {
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(host);
    url.setPort(port);
    // The path for a client without a session yet; session.new then follows on the same socket.
    url.setPath(QStringLiteral("/session"));
    return url;
}
