/*
 * Numbers commands, sends them as JSON over a transport and matches the replies to them by id.
 * send() returns at once with an id, which the caller later passes to ready(), wait() or forget().
 * m_awaited holds the ids still of interest and m_replies the answers not yet collected; receive()
 * and take() move a reply from the transport into the latter. The static readers at the end pick
 * values out of the raw message text.
 */
#include "CommandConnection.h"

#include "JsonArrayReader.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>
#include <cstdio>

CommandConnection::CommandConnection(std::unique_ptr<DevToolsTransport> transport, const char* traceName,
                                     const char* traceVariable, QObject* parent)
    : QObject(parent), m_transport(std::move(transport)), m_traceName(traceName),
      m_trace(qEnvironmentVariableIsSet(traceVariable)) {
    m_clock.start();
    connect(m_transport.get(), &DevToolsTransport::messageReceived, this, &CommandConnection::receive);
    connect(m_transport.get(), &DevToolsTransport::closed, this, [this](const QString& reason) {
        // The reason is stored before closed() is emitted, since the signal ends the loop in
        // ready() and wait() then reports this text.
        m_closeReason = reason.isEmpty() ? QStringLiteral("the connection was closed") : reason;
        emit closed();
    });
}

CommandConnection::~CommandConnection() = default;

bool CommandConnection::isOpen() const {
    return m_transport && m_transport->isOpen();
}

int CommandConnection::send(const QString& method, QJsonObject message) {
    const int id = m_nextId++;
    if (!isOpen()) {
        // The failure is stored like a reply, so the caller learns of it from wait(), and ready()
        // returns true for this id without blocking.
        m_replies.insert(id, Reply::failed(m_closeReason.isEmpty() ? QStringLiteral("not connected") : m_closeReason));
        return id;
    }
    // True means the reply is wanted; forget() turns it to false.
    m_awaited.insert(id, true);
    message.insert(QStringLiteral("id"), id);
    if (m_trace) {
        m_sent.insert(id, {method, m_clock.nsecsElapsed()});
        fprintf(stderr, "%s %10.3f send %d %s\n", m_traceName, m_clock.nsecsElapsed() / 1e6, id, qPrintable(method));
    }
    m_transport->send(QJsonDocument(message).toJson(QJsonDocument::Compact));
    return id;
}

// Runs a local event loop until the reply, the timeout or the close of the connection, so other
// events are handled meanwhile. A timeout of 0 only looks at what has already arrived. An id that
// is not awaited counts as ready, as does any id once the connection is closed.
bool CommandConnection::ready(int id, int timeoutMs) {
    if (!m_replies.contains(id) && m_awaited.contains(id) && isOpen() && timeoutMs > 0) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &CommandConnection::replyArrived, &loop, [&loop, id](int arrived) {
            if (arrived == id) {
                loop.quit();
            }
        });
        connect(this, &CommandConnection::closed, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec();
    }
    return m_replies.contains(id) || !m_awaited.contains(id) || !isOpen();
}

CommandConnection::Reply CommandConnection::wait(int id, int timeoutMs) {
    const bool arrived = ready(id, timeoutMs);
    // From here on a late reply finds no entry, and take() drops it.
    m_awaited.remove(id);
    if (m_replies.contains(id)) {
        return m_replies.take(id);
    }
    return Reply::failed(!arrived || isOpen() ? QStringLiteral("the browser did not answer in time") : m_closeReason);
}

// A reply already stored is dropped now. For one still to come the entry stays, marked false,
// until take() meets the reply and erases it.
void CommandConnection::forget(int id) {
    m_replies.remove(id);
    if (m_awaited.contains(id)) {
        m_awaited[id] = false;
    }
}

void CommandConnection::close() {
    if (m_transport) {
        m_transport->close();
    }
}

void CommandConnection::receive(const QByteArray& message) {
    // The whole message is parsed as JSON only when readAtOnce() yields no answer.
    if (std::optional<Answer> answer = readAtOnce(message)) {
        take(std::move(*answer));
        return;
    }
    QJsonParseError parseError;
    const QJsonObject object = QJsonDocument::fromJson(message, &parseError).object();
    if (parseError.error != QJsonParseError::NoError) {
        return;
    }
    if (std::optional<Answer> answer = read(object)) {
        take(std::move(*answer));
    }
}

void CommandConnection::take(Answer answer) {
    const int id = answer.id;
    if (m_trace) {
        const auto sent = m_sent.take(id);
        fprintf(stderr, "%s %10.3f reply %d %s after %.3f ms\n", m_traceName, m_clock.nsecsElapsed() / 1e6, id,
                qPrintable(sent.first), (m_clock.nsecsElapsed() - sent.second) / 1e6);
    }
    auto awaited = m_awaited.find(id);
    if (awaited == m_awaited.end()) {
        return;
    }
    if (!awaited.value()) {
        m_awaited.erase(awaited);
        return;
    }
    // Stored before the signal, because ready() looks into m_replies as soon as its loop ends.
    m_replies.insert(id, std::move(answer.reply));
    emit replyArrived(id);
}

bool CommandConnection::Expect(QByteArrayView text, qsizetype* at, QByteArrayView expected) {
    if (!text.sliced(*at).startsWith(expected)) {
        return false;
    }
    *at += expected.size();
    return true;
}

// Stops after nine digits, so the largest result, 999999999, fits an int. From 1234567890 it reads
// 123456789 and leaves *at on the final 0.
bool CommandConnection::ReadId(QByteArrayView text, qsizetype* at, int* id) {
    const qsizetype start = *at;
    *id = 0;
    while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9' && *at - start < 9) {
        *id = *id * 10 + (text[(*at)++] - '0');
    }
    return *at > start;
}

// Accepts only strings without a backslash: the scan halts there and the closing quote is not
// found. The value is a view into text, valid only as long as those bytes are, and *at may have
// moved even when false is returned.
bool CommandConnection::ReadPlainString(QByteArrayView text, qsizetype* at, QByteArrayView* value) {
    if (!Expect(text, at, "\"")) {
        return false;
    }
    const qsizetype start = *at;
    while (*at < text.size() && text[*at] != '"' && text[*at] != '\\') {
        ++*at;
    }
    *value = text.sliced(start, *at - start);
    return Expect(text, at, "\"");
}

bool CommandConnection::ReadString(QByteArrayView text, qsizetype* at, QByteArray* value) {
    JsonArrayReader reader(text.sliced(*at));
    if (!reader.readString(value)) {
        // The reader began at the slice, so its position is an offset to add to *at.
        return false;
    }
    *at += reader.position();
    return true;
}

CommandConnection::Answer CommandConnection::StringAnswer(int id, QByteArray answer, QJsonObject result) {
    Answer reply;
    reply.id = id;
    reply.reply.ok = true;
    // The text is converted here before the move below empties it; the reply carries it both as a
    // JSON value and as raw bytes.
    result.insert(QStringLiteral("result"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                                                        {QStringLiteral("value"), QString::fromUtf8(answer)}});
    reply.reply.result = std::move(result);
    reply.reply.stringAnswer = std::move(answer);
    return reply;
}
