#include "LoopbackSocket.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long disconnectFromHost() waits for the socket to take what is still kept.
constexpr int kFlushMs = 2000;

struct Address {
    sockaddr_storage storage{};
    socklen_t size = 0;
    int family = AF_UNSPEC;
};

bool parseAddress(const QString& text, quint16 port, Address* out) {
    const QByteArray host =
        text.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ? QByteArray("127.0.0.1") : text.toLatin1();
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out->storage);
    if (inet_pton(AF_INET, host.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        out->size = sizeof(sockaddr_in);
        out->family = AF_INET;
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out->storage);
    if (inet_pton(AF_INET6, host.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        out->size = sizeof(sockaddr_in6);
        out->family = AF_INET6;
        return true;
    }
    return false;
}

bool isLoopback(const Address& a) {
    if (a.family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a.storage);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (a.family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a.storage);
        if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) {
            return true;
        }
        // ::ffff:127.x.y.z, an IPv4 loopback address in IPv6 form
        return IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

} // namespace

LoopbackSocket::LoopbackSocket(QObject* parent) : QObject(parent) {}

LoopbackSocket::~LoopbackSocket() {
    closeSocket();
}

bool LoopbackSocket::IsAddress(const QString& text) {
    Address a;
    return text.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0 && parseAddress(text, 0, &a);
}

bool LoopbackSocket::IsLoopbackAddress(const QString& text) {
    Address a;
    return text.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0 && parseAddress(text, 0, &a) &&
           isLoopback(a);
}

quint16 LoopbackSocket::FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    quint16 port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

void LoopbackSocket::connectToHost(const QString& host, quint16 port) {
    closeSocket();
    m_error.clear();
    m_state = State::Connecting;
    Address address;
    if (!parseAddress(host, port, &address) || !isLoopback(address)) {
        m_error = QStringLiteral("%1 is not a loopback address").arg(host);
        m_state = State::Unconnected;
        QMetaObject::invokeMethod(this, &LoopbackSocket::errorOccurred, Qt::QueuedConnection);
        return;
    }
    m_fd = socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        const int error = errno;
        QMetaObject::invokeMethod(
            this, [this, error] { fail(error); }, Qt::QueuedConnection);
        return;
    }
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    m_readNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &LoopbackSocket::onReadable);
    m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &LoopbackSocket::onWritable);
    // Connected or refused at once, or in progress: the socket becomes writable either way, and the
    // outcome is told from the event loop.
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address.storage), address.size) != 0 &&
        errno != EINPROGRESS) {
        const int error = errno;
        m_writeNotifier->setEnabled(false);
        QMetaObject::invokeMethod(
            this, [this, error] { fail(error); }, Qt::QueuedConnection);
    }
}

void LoopbackSocket::onWritable() {
    if (m_state == State::Connecting) {
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
            error = errno;
        }
        if (error != 0) {
            fail(error);
            return;
        }
        m_state = State::Connected;
        const int on = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on); // messages go as they are written
        m_readNotifier->setEnabled(true);
        m_writeNotifier->setEnabled(!m_out.isEmpty());
        const QPointer<LoopbackSocket> alive(this);
        emit connected();
        if (!alive) {
            return;
        }
        // Whatever was written meanwhile goes now.
    }
    sendKept();
}

void LoopbackSocket::sendKept() {
    while (!m_out.isEmpty() && m_state == State::Connected) {
        const ssize_t sent = ::send(m_fd, m_out.constData(), size_t(m_out.size()), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                break;
            }
            const int error = errno;
            m_writeNotifier->setEnabled(false);
            QMetaObject::invokeMethod(
                this, [this, error] { fail(error); }, Qt::QueuedConnection);
            return;
        }
        m_out.remove(0, qsizetype(sent));
    }
    if (m_writeNotifier) {
        m_writeNotifier->setEnabled(!m_out.isEmpty());
    }
}

void LoopbackSocket::write(const QByteArray& bytes) {
    if (m_state == State::Unconnected) {
        return;
    }
    m_out += bytes;
    if (m_state == State::Connected && m_out.size() == bytes.size()) {
        sendKept(); // nothing was waiting: straight to the system
    }
}

void LoopbackSocket::onReadable() {
    // Firefox writes a large message in parts and, by Nagle's algorithm, holds a part back until the
    // one before it is acknowledged, while the kernel here delays that acknowledgement by up to 40 ms:
    // an answer of some tens of kilobytes came 40 ms late. Acknowledging whatever came in as soon as it
    // is read removes the wait. (The option does not stay set, so it is set again on every read.)
    const int on = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    bool closedByPeer = false;
    int error = 0;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            m_in.append(buffer, qsizetype(got));
            if (size_t(got) < sizeof buffer) {
                break;
            }
        } else if (got == 0) {
            closedByPeer = true;
            break;
        } else if (errno == EINTR) {
            continue;
        } else {
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                error = errno;
            }
            break;
        }
    }
    const QPointer<LoopbackSocket> alive(this);
    if (!m_in.isEmpty()) {
        if (m_emittingRead) {
            m_readAgain = true; // told when the handler running now returns
        } else {
            m_emittingRead = true;
            do {
                m_readAgain = false;
                emit readyRead();
            } while (alive && m_readAgain && !m_in.isEmpty());
            if (!alive) {
                return;
            }
            m_emittingRead = false;
        }
    }
    if (closedByPeer || error != 0) {
        fail(error);
    }
}

QByteArray LoopbackSocket::readAll() {
    return std::exchange(m_in, QByteArray());
}

void LoopbackSocket::fail(int error) {
    if (m_state == State::Unconnected) {
        return; // told already
    }
    const bool wasConnected = m_state == State::Connected;
    m_error =
        error != 0 ? QString::fromLocal8Bit(strerror(error)) : QStringLiteral("The remote host closed the connection");
    closeSocket();
    const QPointer<LoopbackSocket> alive(this);
    emit errorOccurred();
    if (alive && wasConnected) {
        emit disconnected();
    }
}

void LoopbackSocket::disconnectFromHost() {
    if (m_state == State::Connected && !m_out.isEmpty()) {
        const QDeadlineTimer deadline(kFlushMs);
        while (!m_out.isEmpty() && !deadline.hasExpired()) {
            pollfd p{m_fd, POLLOUT, 0};
            if (poll(&p, 1, int(qMax<qint64>(1, deadline.remainingTime()))) <= 0 || (p.revents & (POLLERR | POLLHUP))) {
                break;
            }
            sendKept();
        }
    }
    closeSocket();
}

void LoopbackSocket::abort() {
    m_out.clear();
    closeSocket();
}

void LoopbackSocket::closeSocket() {
    // A notifier may be the one whose signal runs now: it goes once that is over.
    for (QSocketNotifier** notifier : {&m_readNotifier, &m_writeNotifier}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
    if (m_fd >= 0) {
        // Closed with unread data, a socket resets the connection, and the peer may drop what was
        // sent last (a page's queued writes): what came is read first, so that it closes in order.
        char buffer[16 * 1024];
        while (::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
        ::close(m_fd);
        m_fd = -1;
    }
    m_state = State::Unconnected;
    m_out.clear();
}
