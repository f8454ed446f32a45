#include "WebSocketTransport.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

// Firefox writes a large message in parts and, by Nagle's algorithm, holds a part back until the
// one before it is acknowledged, while the kernel here delays that acknowledgement by up to 40 ms:
// an answer of some tens of kilobytes came 40 ms late. Acknowledging whatever came in as soon as it
// is read removes the wait. (The option does not stay set, so it is set again on every read.)
void acknowledgeAtOnce(QWebSocket* webSocket) {
    QTcpSocket* socket = webSocket->findChild<QTcpSocket*>();
    if (!socket) {
        return;
    }
    QObject::connect(socket, &QTcpSocket::readyRead, webSocket, [socket] {
        const int on = 1;
        setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    });
}

} // namespace

WebSocketTransport::WebSocketTransport(QObject* parent)
    : DevToolsTransport(parent), m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this)) {
    // Loopback only, never through a proxy; the handshake carries no Origin header, which the
    // browser would refuse.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_socket->setMaxAllowedIncomingMessageSize(512 * 1024 * 1024);
    connect(m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& text) { emit messageReceived(text.toUtf8()); });
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, &WebSocketTransport::messageReceived);
    connect(m_socket, &QWebSocket::disconnected, this, [this] {
        if (m_open) {
            m_open = false;
            emit closed(QStringLiteral("the browser closed the connection"));
        }
    });
}

WebSocketTransport::~WebSocketTransport() {
    m_open = false;
    m_socket->abort();
}

bool WebSocketTransport::open(const QUrl& url, int timeoutMs, QString* error) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(m_socket, &QWebSocket::connected, &loop, &QEventLoop::quit);
    connect(m_socket, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &loop, &QEventLoop::quit);
    m_socket->open(url);
    timer.start(timeoutMs);
    loop.exec();
    m_open = m_socket->state() == QAbstractSocket::ConnectedState;
    if (m_open) {
        acknowledgeAtOnce(m_socket);
    }
    if (!m_open && error) {
        *error = m_socket->errorString();
        if (error->isEmpty() || !timer.isActive()) {
            *error = QStringLiteral("no answer from %1").arg(url.toString());
        }
    }
    if (!m_open) {
        m_socket->abort();
    }
    return m_open;
}

bool WebSocketTransport::isOpen() const {
    return m_open;
}

void WebSocketTransport::send(const QByteArray& message) {
    if (m_open) {
        m_socket->sendTextMessage(QString::fromUtf8(message));
    }
}

void WebSocketTransport::close() {
    if (m_open) {
        m_open = false;
        m_socket->close();
        emit closed(QString());
    }
}
