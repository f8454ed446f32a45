#include "DevToolsConnection.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>
#include <cstdio>

DevToolsConnection::DevToolsConnection(std::unique_ptr<DevToolsTransport> transport, QObject* parent)
    : QObject(parent), m_transport(std::move(transport)), m_trace(qEnvironmentVariableIsSet("BQ_DEVTOOLS_TRACE")) {
    m_clock.start();
    connect(m_transport.get(), &DevToolsTransport::messageReceived, this, &DevToolsConnection::receive);
    connect(m_transport.get(), &DevToolsTransport::closed, this, [this](const QString& reason) {
        m_closeReason = reason.isEmpty() ? QStringLiteral("the connection was closed") : reason;
        emit closed();
    });
}

DevToolsConnection::~DevToolsConnection() = default;

bool DevToolsConnection::isOpen() const {
    return m_transport && m_transport->isOpen();
}

int DevToolsConnection::post(const QString& method, const QJsonObject& params, const QString& sessionId) {
    const int id = m_nextId++;
    QJsonObject message{{QStringLiteral("id"), id}, {QStringLiteral("method"), method}};
    if (!params.isEmpty()) {
        message.insert(QStringLiteral("params"), params);
    }
    if (!sessionId.isEmpty()) {
        message.insert(QStringLiteral("sessionId"), sessionId);
    }
    if (!isOpen()) {
        m_replies.insert(id,
                         Reply{false, {}, m_closeReason.isEmpty() ? QStringLiteral("not connected") : m_closeReason});
        return id;
    }
    m_awaited.insert(id, true);
    if (m_trace) {
        m_sent.insert(id, {method, m_clock.nsecsElapsed()});
        fprintf(stderr, "devtools %10.3f send %d %s\n", m_clock.nsecsElapsed() / 1e6, id, qPrintable(method));
    }
    m_transport->send(QJsonDocument(message).toJson(QJsonDocument::Compact));
    return id;
}

bool DevToolsConnection::ready(int id, int timeoutMs) {
    if (!m_replies.contains(id) && m_awaited.contains(id) && isOpen() && timeoutMs > 0) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &DevToolsConnection::replyArrived, &loop, [&loop, id](int arrived) {
            if (arrived == id) {
                loop.quit();
            }
        });
        connect(this, &DevToolsConnection::closed, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec();
    }
    return m_replies.contains(id) || !m_awaited.contains(id) || !isOpen();
}

DevToolsConnection::Reply DevToolsConnection::wait(int id, int timeoutMs) {
    if (!ready(id, timeoutMs)) {
        m_awaited.remove(id);
        return Reply{false, {}, QStringLiteral("the browser did not answer in time")};
    }
    m_awaited.remove(id);
    if (m_replies.contains(id)) {
        return m_replies.take(id);
    }
    return Reply{false, {}, isOpen() ? QStringLiteral("the browser did not answer in time") : m_closeReason};
}

void DevToolsConnection::forget(int id) {
    m_replies.remove(id);
    if (m_awaited.contains(id)) {
        m_awaited[id] = false;
    }
}

DevToolsConnection::Reply DevToolsConnection::call(const QString& method, const QJsonObject& params,
                                                   const QString& sessionId, int timeoutMs) {
    return wait(post(method, params, sessionId), timeoutMs);
}

void DevToolsConnection::close() {
    if (m_transport) {
        m_transport->close();
    }
}

void DevToolsConnection::receive(const QByteArray& message) {
    QJsonParseError parseError;
    const QJsonObject object = QJsonDocument::fromJson(message, &parseError).object();
    if (parseError.error != QJsonParseError::NoError) {
        return;
    }
    const auto idValue = object.value(QStringLiteral("id"));
    if (idValue.isDouble()) {
        const int id = idValue.toInt();
        if (m_trace) {
            const auto sent = m_sent.take(id);
            fprintf(stderr, "devtools %10.3f reply %d %s after %.3f ms\n", m_clock.nsecsElapsed() / 1e6, id,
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
        if (object.contains(QStringLiteral("error"))) {
            reply.error = object.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        } else {
            reply.ok = true;
            reply.result = object.value(QStringLiteral("result")).toObject();
        }
        m_replies.insert(id, reply);
        emit replyArrived(id);
        return;
    }
    emit event(object.value(QStringLiteral("method")).toString(), object.value(QStringLiteral("params")).toObject(),
               object.value(QStringLiteral("sessionId")).toString());
}
