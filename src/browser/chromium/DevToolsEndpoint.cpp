/*
 * Turns a HOST:PORT text into an open browser connection. The text is first checked and reduced to
 * a loopback address. Connecting then takes two stages: a plain HTTP request to /json/version
 * learns the path of the browser's socket, and a WebSocket is opened on that path. The HTTP stage
 * waits in nested event loops, so other handlers of the program can run before it returns.
 * Failures come back as false or null with a reason in the error string.
 */
#include "DevToolsEndpoint.h"

#include "DevToolsConnection.h"
#include "LoopbackSocket.h"
#include "WebSocketTransport.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <optional>

namespace {

// Waits for one signal of the socket, keeping the event loop running.
template <typename Signal> bool waitFor(LoopbackSocket& socket, Signal signal, const QDeadlineTimer& deadline) {
    if (deadline.hasExpired()) {
        return false;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool fired = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The loop is the context object, so the connection ends with it and the lambda cannot run
    // after the locals it refers to are gone. Only the awaited signal sets fired; a timeout, an
    // error or a disconnect just ends the loop, giving false.
    QObject::connect(&socket, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QObject::connect(&socket, &LoopbackSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &LoopbackSocket::errorOccurred, &loop, &QEventLoop::quit);
    // The remaining time can round down to 0 ms, so at least 1 ms is given for the loop to handle
    // pending events.
    timer.start(int(qMax<qint64>(1, deadline.remainingTime())));
    loop.exec();
    return fired;
}

// GET path over HTTP/1.1 on the endpoint; the body (which may be empty), or nothing with a reason.
std::optional<QByteArray> httpGet(const DevToolsEndpoint& endpoint, const QByteArray& path, int timeoutMs,
                                  QString* error) {
    const QDeadlineTimer deadline(timeoutMs);
    LoopbackSocket socket;
    socket.connectToHost(endpoint.host, endpoint.port);
    // Waiting after connectToHost() misses nothing, because the socket reports success and failure
    // alike from the event loop. The same deadline then limits the reads below.
    if (!waitFor(socket, &LoopbackSocket::connected, deadline)) {
        *error = QStringLiteral("nothing answers at %1").arg(endpoint.toString());
        return std::nullopt;
    }
    socket.write("GET " + path + " HTTP/1.1\r\nHost: " + endpoint.toString().toLatin1() +
                 "\r\nConnection: close\r\n\r\n");
    QByteArray response;
    for (;;) {
        response += socket.readAll();
        const qsizetype headerEnd = response.indexOf("\r\n\r\n");
        if (headerEnd >= 0) {
            // Header names may come in any case, so the search runs on a lowercase copy; the
            // response itself stays as received.
            const QByteArray header = response.left(headerEnd).toLower();
            const qsizetype at = header.indexOf("content-length:");
            if (at >= 0) {
                const qsizetype lineEnd = header.indexOf("\r\n", at);
                // 15 is the length of "content-length:". When this is the last header no line end
                // follows it, and -1 takes the rest.
                const qsizetype length =
                    header.mid(at + 15, lineEnd < 0 ? -1 : lineEnd - at - 15).trimmed().toLongLong();
                // The 4 is the blank line's "\r\n\r\n": with headerEnd 100 and 146 bytes received,
                // 42 bytes of body are there.
                if (response.size() - headerEnd - 4 >= length) {
                    break;
                }
            }
        }
        // Without a length the body ends when the peer closes. The socket keeps unread bytes after
        // closing, so the last readAll() still gets them.
        if (socket.state() != LoopbackSocket::State::Connected ||
            !waitFor(socket, &LoopbackSocket::readyRead, deadline)) {
            response += socket.readAll();
            break;
        }
    }
    const qsizetype headerEnd = response.indexOf("\r\n\r\n");
    if (!response.startsWith("HTTP/1.1 200") || headerEnd < 0) {
        *error = QStringLiteral("%1 is not a DevTools endpoint").arg(endpoint.toString());
        return std::nullopt;
    }
    return response.mid(headerEnd + 4);
}

} // namespace

bool DevToolsEndpoint::parse(const QString& text, DevToolsEndpoint* endpoint, QString* error) {
    const QString trimmed = text.trimmed();
    // The last colon splits the text, since an IPv6 host has colons of its own: "[::1]:9222" gives
    // "[::1]" and 9222. A missing colon (-1) and an empty host (0) both fail the check below.
    const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
    QString host = trimmed.left(colon);
    bool ok = false;
    const uint port = trimmed.mid(colon + 1).toUInt(&ok);
    if (colon <= 0 || !ok || port == 0 || port > 65535) {
        *error = QStringLiteral("The DevTools endpoint \"%1\" is not HOST:PORT.").arg(text);
        return false;
    }
    // The address check takes an IPv6 address only without its brackets; toString() puts them
    // back.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        host = host.mid(1, host.size() - 2);
    }
    const bool loopback =
        host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || LoopbackSocket::IsLoopbackAddress(host);
    if (!loopback) {
        *error = QStringLiteral("The DevTools endpoint \"%1\" is refused: only loopback addresses (127.0.0.1, ::1, "
                                "localhost) may be used, since the endpoint gives full control of the browser.")
                     .arg(text);
        return false;
    }
    // The name is pinned to the loopback address, so that a resolver cannot send us elsewhere.
    endpoint->host = LoopbackSocket::IsAddress(host) ? host : QStringLiteral("127.0.0.1");
    endpoint->port = quint16(port);
    return true;
}

QString DevToolsEndpoint::toString() const {
    // A colon in the host means IPv6, so "::1" with port 9222 becomes "[::1]:9222", which parse()
    // accepts again.
    return (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':') +
           QString::number(port);
}

std::unique_ptr<DevToolsConnection> DevToolsEndpoint::connect(int timeoutMs, QString* error) const {
    QString ignored;
    if (!error) {
        error = &ignored;
    }
    const std::optional<QByteArray> body = httpGet(*this, "/json/version", timeoutMs, error);
    if (!body) {
        return nullptr;
    }
    // A body that is not JSON, or lacks the key, ends as an empty URL, which is not valid and is
    // turned down below.
    const QUrl advertised(
        QJsonDocument::fromJson(*body).object().value(QStringLiteral("webSocketDebuggerUrl")).toString());
    if (!advertised.isValid() || !advertised.path().startsWith(QStringLiteral("/devtools/browser/"))) {
        *error = QStringLiteral("%1 is not a DevTools endpoint").arg(toString());
        return nullptr;
    }
    // Only the path is taken from the answer: the socket goes to the endpoint that was configured.
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(advertised.path());
    auto transport = std::make_unique<WebSocketTransport>();
    // Opening the socket gets the full timeoutMs again, not what the HTTP request left of it.
    if (!transport->open(url, timeoutMs, error)) {
        return nullptr;
    }
    return std::make_unique<DevToolsConnection>(std::move(transport));
}
