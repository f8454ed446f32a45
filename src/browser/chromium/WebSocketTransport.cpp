/*
 * Speaks the client side of WebSocket over a LoopbackSocket. open() sends the HTTP upgrade request
 * and runs a nested event loop until the answer, an error or the timeout; once the answer is
 * verified, m_open is set and readyRead feeds readFrames(). That cuts m_in into frames, joins the
 * parts of a message in m_message and emits messageReceived, while sendFrame() masks and writes
 * whatever goes out. m_open guards both directions, and clearing it before the socket is closed is
 * what keeps closed from being emitted twice.
 */
#include "WebSocketTransport.h"

#include "LoopbackSocket.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <cstring>

namespace {

enum Opcode { Continuation = 0x0, Text = 0x1, Binary = 0x2, Close = 0x8, Ping = 0x9, Pong = 0xA };

// The answer a server must give to a handshake key.
QByteArray acceptFor(const QByteArray& key) {
    // The fixed GUID of RFC 6455 is appended to the key's base64 text as sent, not to the bytes it
    // encodes.
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
}

// The value of a header of an HTTP answer's head (names are not case-sensitive); empty if absent.
QByteArray headerValue(const QByteArray& head, const QByteArray& name) {
    // name must be given in lower case, since only the header's side is lowered. Splitting at '\n'
    // leaves a '\r' on each line, which trimmed() takes off; of repeated headers the first wins.
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name) {
            return line.mid(colon + 1).trimmed();
        }
    }
    return {};
}

} // namespace

WebSocketTransport::WebSocketTransport(QObject* parent)
    : DevToolsTransport(parent), m_socket(new LoopbackSocket(this)) {
    // This stays connected during the handshake too, where it does nothing: lose() returns while
    // m_open is false, and open() reports the failure itself.
    connect(m_socket, &LoopbackSocket::disconnected, this,
            [this] { lose(QStringLiteral("the browser closed the connection")); });
}

WebSocketTransport::~WebSocketTransport() {
    m_open = false;
    // Disconnected before the abort, so that no signal of the socket reaches an object being
    // destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

bool WebSocketTransport::open(const QUrl& url, int timeoutMs, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error) {
            *error = why;
        }
        m_socket->abort();
        return false;
    };
    // QUrl::port() is -1 when the address names no port, so the port has to be written out; no
    // default is assumed.
    if (url.scheme() != QLatin1String("ws") || url.host().isEmpty() || url.port() <= 0) {
        return fail(QStringLiteral("%1 is not a WebSocket address this program can open").arg(url.toString()));
    }
    // RFC 6455 asks for a nonce of 16 bytes, here four 32-bit words, which makes 24 characters of
    // base64.
    quint32 nonce[4];
    QRandomGenerator::system()->fillRange(nonce);
    const QByteArray key = QByteArray(reinterpret_cast<const char*>(nonce), sizeof nonce).toBase64();
    QByteArray head;
    bool answered = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto connected = connect(m_socket, &LoopbackSocket::connected, &loop, [&] {
        // No Origin header: the browser refuses a handshake that carries one it does not allow.
        QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
        if (path.isEmpty()) {
            path = "/";
        }
        if (url.hasQuery()) {
            path += '?' + url.query(QUrl::FullyEncoded).toUtf8();
        }
        const QByteArray host = url.host().toUtf8(); // an IPv6 address goes in brackets
        m_socket->write("GET " + path + " HTTP/1.1\r\nHost: " + (host.contains(':') ? '[' + host + ']' : host) + ':' +
                        QByteArray::number(url.port()) +
                        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                        "\r\nSec-WebSocket-Version: 13\r\n\r\n");
    });
    const auto read = connect(m_socket, &LoopbackSocket::readyRead, &loop, [&] {
        m_in += m_socket->readAll();
        // The head may come in several pieces, so the search covers all that has arrived. Past 64
        // KB without a blank line the wait ends with answered still false, which counts as a
        // failure.
        const qsizetype end = m_in.indexOf("\r\n\r\n");
        if (end >= 0) {
            head = m_in.left(end);
            m_in.remove(0, end + 4); // what follows is already the first frames
            answered = true;
            loop.quit();
        } else if (m_in.size() > 64 * 1024) {
            loop.quit();
        }
    });
    const auto lost = connect(m_socket, &LoopbackSocket::disconnected, &loop, &QEventLoop::quit);
    const auto failed = connect(m_socket, &LoopbackSocket::errorOccurred, &loop, &QEventLoop::quit);
    m_socket->connectToHost(url.host(), quint16(url.port()));
    timer.start(timeoutMs);
    loop.exec();
    // The handshake's handlers work on locals of this call, and its readyRead handler would take
    // bytes that now belong to readFrames().
    for (const auto& connection : {connected, read, lost, failed}) {
        disconnect(connection);
    }
    if (!answered) {
        // A single-shot timer is inactive once it has fired, so an active one means the socket
        // ended the wait and may have an error to tell; after a timeout the general text is used.
        const QString reason = timer.isActive() ? m_socket->errorString() : QString();
        return fail(reason.isEmpty() ? QStringLiteral("no answer from %1").arg(url.toString()) : reason);
    }
    const QByteArray statusLine = head.split('\n').constFirst().trimmed();
    // "HTTP/1.1 101 Switching Protocols" gives "101" as its second item, the one status that
    // accepts the upgrade.
    const QList<QByteArray> status = statusLine.simplified().split(' ');
    if (status.size() < 2 || status[1] != "101") {
        return fail(
            QStringLiteral("%1 refused the connection (%2)").arg(url.toString(), QString::fromLatin1(statusLine)));
    }
    if (headerValue(head, "sec-websocket-accept") != acceptFor(key)) {
        return fail(QStringLiteral("%1 did not answer as a WebSocket endpoint").arg(url.toString()));
    }
    m_open = true;
    connect(m_socket, &LoopbackSocket::readyRead, this, [this] {
        m_in += m_socket->readAll();
        readFrames();
    });
    // Frames that came along with the head may be followed by no further readyRead. The zero timer
    // reads them from the event loop, after open() has returned, so the caller can connect to
    // messageReceived first.
    if (!m_in.isEmpty()) {
        QTimer::singleShot(0, this, &WebSocketTransport::readFrames);
    }
    return true;
}

void WebSocketTransport::readFrames() {
    // A handler of messageReceived may delete this object; the guard tells so before any member is
    // touched again.
    const QPointer<WebSocketTransport> alive(this);
    qsizetype at = 0;
    // A handler may also call close(), which ends the loop with the remaining frames unread.
    while (m_open) {
        const auto* bytes = reinterpret_cast<const uchar*>(m_in.constData()) + at;
        const qsizetype available = m_in.size() - at;
        if (available < 2) {
            break;
        }
        const bool final = bytes[0] & 0x80;
        const int opcode = bytes[0] & 0x0F;
        const bool masked = bytes[1] & 0x80;
        // Lengths up to 125 stand in these seven bits; 126 and 127 announce 2 or 8 further bytes,
        // highest first. The bytes 81 7E 01 00 start an unmasked final text frame of 256 bytes
        // with a header of 4.
        quint64 length = bytes[1] & 0x7F;
        qsizetype headerSize = 2;
        if (length == 126) {
            headerSize = 4;
            if (available < headerSize) {
                break;
            }
            length = (quint64(bytes[2]) << 8) | bytes[3];
        } else if (length == 127) {
            headerSize = 10;
            if (available < headerSize) {
                break;
            }
            length = 0;
            for (int i = 2; i < 10; ++i) {
                length = (length << 8) | bytes[i];
            }
        }
        // Tested on the header alone, before the payload is waited for. The first comparison
        // bounds length, so the sum in the second cannot wrap and the later casts to qsizetype
        // lose nothing.
        if (length > quint64(kMaxMessageSize) || quint64(m_message.size()) + length > quint64(kMaxMessageSize)) {
            lose(QStringLiteral("the browser sent a message larger than %1 MB").arg(kMaxMessageSize >> 20));
            return;
        }
        const qsizetype maskSize = masked ? 4 : 0;
        // An incomplete frame stays in m_in, and its header is parsed anew when more data comes.
        if (quint64(available) < quint64(headerSize + maskSize) + length) {
            break;
        }
        QByteArray payload(reinterpret_cast<const char*>(bytes) + headerSize + maskSize, qsizetype(length));
        if (masked) { // servers do not mask; one that does is understood all the same
            const uchar* mask = bytes + headerSize;
            for (qsizetype i = 0; i < payload.size(); ++i) {
                payload[i] = char(payload[i] ^ mask[i % 4]);
            }
        }
        at += headerSize + maskSize + qsizetype(length);
        switch (opcode) {
        // Control frames may come between the parts of a message, so they leave m_message alone. A
        // pong returns the ping's payload.
        case Ping:
            sendFrame(Pong, payload);
            break;
        case Pong:
            break;
        case Close:
            // The first two bytes of a close frame's payload are its status code, which is echoed
            // without the reason text behind it.
            sendFrame(Close, payload.left(2));
            lose(QStringLiteral("the browser closed the connection"));
            return;
        case Text:
        case Binary:
        case Continuation:
            // A non-final "ab" followed by a final "cd" goes through the other branch twice and is
            // emitted once, as "abcd".
            if (m_message.isEmpty() && final) {
                emit messageReceived(payload); // the usual case: a message in one frame
            } else {
                m_message += payload;
                if (final) {
                    // m_message is emptied before the signal goes out, so nothing of this message
                    // is left for the next one and no member is written after the handlers ran.
                    emit messageReceived(std::exchange(m_message, QByteArray()));
                }
            }
            if (!alive) {
                return;
            }
            break;
        default:
            lose(QStringLiteral("the browser sent a frame this program does not know"));
            return;
        }
    }
    // The frames read are cut off in one go, as each removal at the front may move all the bytes
    // behind it.
    if (alive && at > 0) {
        m_in.remove(0, at);
    }
}

void WebSocketTransport::sendFrame(int opcode, const QByteArray& payload) {
    // A client masks everything it sends, with a key of its own for each frame.
    QByteArray frame;
    const qsizetype size = payload.size();
    // 14 is the longest header: 2 bytes, 8 of extended length and 4 of mask.
    frame.reserve(size + 14);
    // The high bit marks a final frame: messages are never split here, whatever their size.
    frame += char(0x80 | opcode);
    // The shortest form that fits is used, with the high bit announcing the mask. A payload of 300
    // bytes gets FE 01 2C: 126 with the mask bit, then 300 in two bytes.
    if (size < 126) {
        frame += char(0x80 | size);
    } else if (size <= 0xFFFF) {
        frame += char(0x80 | 126);
        frame += char(size >> 8);
        frame += char(size & 0xFF);
    } else {
        frame += char(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame += char((quint64(size) >> shift) & 0xFF);
        }
    }
    const quint32 key = QRandomGenerator::global()->generate();
    uchar mask[4];
    // The machine's byte order does not matter, since the same four bytes are sent and applied.
    std::memcpy(mask, &key, 4);
    frame.append(reinterpret_cast<const char*>(mask), 4);
    const qsizetype start = frame.size();
    frame += payload;
    char* out = frame.data() + start;
    for (qsizetype i = 0; i < size; ++i) {
        out[i] = char(out[i] ^ mask[i % 4]);
    }
    m_socket->write(frame);
}

void WebSocketTransport::lose(const QString& reason) {
    if (!m_open) {
        return;
    }
    // Cleared first, so that a disconnected signal from the closing socket finds nothing left to
    // report.
    m_open = false;
    m_socket->disconnectFromHost();
    emit closed(reason);
}

bool WebSocketTransport::isOpen() const {
    return m_open;
}

void WebSocketTransport::send(const QByteArray& message) {
    // A message sent before open() has succeeded or after the connection ended is dropped without
    // a signal.
    if (m_open) {
        sendFrame(Text, message);
    }
}

void WebSocketTransport::close() {
    if (m_open) {
        sendFrame(Close, QByteArray("\x03\xE8", 2)); // 1000: the work is done
        m_open = false;
        // Sends what the socket still keeps, the close frame included; the browser's own close
        // frame is not waited for.
        m_socket->disconnectFromHost();
        emit closed(QString());
    }
}
