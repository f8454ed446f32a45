#include "BidiConnection.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>
#include <cstdio>

BidiConnection::BidiConnection(std::unique_ptr<DevToolsTransport> transport, QObject* parent)
    : QObject(parent), m_transport(std::move(transport)), m_trace(qEnvironmentVariableIsSet("BQ_BIDI_TRACE")) {
    m_clock.start();
    connect(m_transport.get(), &DevToolsTransport::messageReceived, this, &BidiConnection::receive);
    connect(m_transport.get(), &DevToolsTransport::closed, this, [this](const QString& reason) {
        m_closeReason = reason.isEmpty() ? QStringLiteral("the connection was closed") : reason;
        emit closed();
    });
}

BidiConnection::~BidiConnection() = default;

bool BidiConnection::isOpen() const {
    return m_transport && m_transport->isOpen();
}

int BidiConnection::post(const QString& method, const QJsonObject& params) {
    const int id = m_nextId++;
    if (!isOpen()) {
        m_replies.insert(
            id, Reply{false, {}, m_closeReason.isEmpty() ? QStringLiteral("not connected") : m_closeReason, {}});
        return id;
    }
    m_awaited.insert(id, true);
    const QJsonObject message{
        {QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
    if (m_trace) {
        m_sent.insert(id, {method, m_clock.nsecsElapsed()});
        fprintf(stderr, "bidi %10.3f send %d %s\n", m_clock.nsecsElapsed() / 1e6, id, qPrintable(method));
    }
    m_transport->send(QJsonDocument(message).toJson(QJsonDocument::Compact));
    return id;
}

bool BidiConnection::ready(int id, int timeoutMs) {
    if (!m_replies.contains(id) && m_awaited.contains(id) && isOpen() && timeoutMs > 0) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &BidiConnection::replyArrived, &loop, [&loop, id](int arrived) {
            if (arrived == id) {
                loop.quit();
            }
        });
        connect(this, &BidiConnection::closed, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec();
    }
    return m_replies.contains(id) || !m_awaited.contains(id) || !isOpen();
}

BidiConnection::Reply BidiConnection::wait(int id, int timeoutMs) {
    const bool arrived = ready(id, timeoutMs);
    m_awaited.remove(id);
    if (m_replies.contains(id)) {
        return m_replies.take(id);
    }
    if (!arrived || isOpen()) {
        return Reply{false, {}, QStringLiteral("the browser did not answer in time"), {}};
    }
    return Reply{false, {}, m_closeReason, {}};
}

void BidiConnection::forget(int id) {
    m_replies.remove(id);
    if (m_awaited.contains(id)) {
        m_awaited[id] = false;
    }
}

BidiConnection::Reply BidiConnection::call(const QString& method, const QJsonObject& params, int timeoutMs) {
    return wait(post(method, params), timeoutMs);
}

void BidiConnection::close() {
    if (m_transport) {
        m_transport->close();
    }
}

void BidiConnection::receive(const QByteArray& message) {
    QJsonParseError parseError;
    const QJsonObject object = QJsonDocument::fromJson(message, &parseError).object();
    if (parseError.error != QJsonParseError::NoError) {
        return;
    }
    const QString type = object.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("event")) {
        emit event(object.value(QStringLiteral("method")).toString(),
                   object.value(QStringLiteral("params")).toObject());
        return;
    }
    const QJsonValue idValue = object.value(QStringLiteral("id"));
    if (!idValue.isDouble()) {
        return; // an error about a message without an id: nobody waits for it
    }
    const int id = idValue.toInt();
    if (m_trace) {
        const auto sent = m_sent.take(id);
        fprintf(stderr, "bidi %10.3f reply %d %s after %.3f ms\n", m_clock.nsecsElapsed() / 1e6, id,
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
    Reply reply;
    if (type == QLatin1String("success")) {
        reply.ok = true;
        reply.result = object.value(QStringLiteral("result")).toObject();
    } else {
        reply.error = object.value(QStringLiteral("error")).toString();
        reply.message = object.value(QStringLiteral("message")).toString();
    }
    m_replies.insert(id, reply);
    emit replyArrived(id);
}
