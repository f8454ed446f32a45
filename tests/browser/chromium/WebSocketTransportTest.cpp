// The WebSocket client against a server written here, frame by frame, for what the browsers send
// seldom: messages in parts, pings between the parts, 16- and 64-bit lengths, frames cut across
// reads, and handshakes that must be refused.
#include "WebSocketTransport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the event loop until done() is true or the time is up, which lets the client and the server
// talk to each other in this one thread. It does not tell which of the two ended it, so the tests
// check their condition again afterwards.
void spinUntil(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Builds one unmasked frame, as a server sends it. firstByte joins the bit for the last part,
// 0x80, with the opcode: 0x81 is a whole text message, 0x01 the first part of one, 0x00 a middle
// part, 0x80 the last part, 0x89 a ping and 0x88 a close.
QByteArray frame(int firstByte, const QByteArray& payload) {
    QByteArray out(1, char(firstByte));
    const qsizetype n = payload.size();
    // The shortest length form that fits is used: 300 is 0x012C and becomes 126, 0x01, 0x2C, while
    // 70000 needs 127 and eight bytes, the highest first.
    if (n < 126) {
        out += char(n);
    } else if (n <= 0xFFFF) {
        out += char(126);
        out += char(n >> 8);
        out += char(n & 0xFF);
    } else {
        out += char(127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            out += char((quint64(n) >> shift) & 0xFF);
        }
    }
    return out + payload;
}

// The server's side: answers the handshake as told, then hands the socket to the test.
class Server {
public:
    // The answer function gets the client's key and returns the whole reply, so each test decides
    // whether the handshake is accepted.
    explicit Server(std::function<QByteArray(const QByteArray& key)> answer,
                    const QHostAddress& address = QHostAddress::LocalHost)
        : m_answer(std::move(answer)) {
        m_server.listen(address);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            m_peer = m_server.nextPendingConnection();
            QObject::connect(m_peer, &QTcpSocket::readyRead, [this] {
                m_in += m_peer->readAll();
                // The request may arrive in several reads, so it is answered only when the blank
                // line is there, and only once. Bytes that come later stay in m_in as frames.
                if (!m_shookHands && m_in.contains("\r\n\r\n")) {
                    m_shookHands = true;
                    m_request = m_in.left(m_in.indexOf("\r\n\r\n"));
                    m_in.remove(0, m_request.size() + 4);
                    // 19 is the length of "Sec-WebSocket-Key: ", so at is where the key itself
                    // begins.
                    const qsizetype at = m_request.indexOf("Sec-WebSocket-Key: ") + 19;
                    m_peer->write(m_answer(m_request.mid(at, m_request.indexOf('\r', at) - at)));
                }
            });
        });
    }
    bool listening() const { return m_server.isListening(); }
    QUrl url() const {
        QUrl url(QStringLiteral("ws://host/devtools/browser/x"));
        url.setHost(m_server.serverAddress().toString());
        url.setPort(m_server.serverPort());
        return url;
    }
    QTcpSocket* peer() const { return m_peer; }
    QByteArray request() const { return m_request; }
    // The client's frames so far, unmasked: [opcode, payload].
    QList<std::pair<int, QByteArray>> takeFrames() {
        QList<std::pair<int, QByteArray>> frames;
        while (m_in.size() >= 2) {
            // b points into m_in and is no longer valid after the remove() at the end of the
            // round, so it is fetched again for each frame.
            const auto* b = reinterpret_cast<const uchar*>(m_in.constData());
            EXPECT_TRUE(b[1] & 0x80) << "a client's frame is masked";
            qsizetype length = b[1] & 0x7F, header = 2;
            if (length == 126) {
                length = (qsizetype(b[2]) << 8) | b[3];
                header = 4;
            } else if (length == 127) {
                length = 0;
                for (int i = 2; i < 10; ++i) {
                    length = (length << 8) | b[i];
                }
                header = 10;
            }
            // A frame is taken only when its header, the four mask bytes and the whole payload are
            // there. Otherwise it stays in m_in for a later call.
            if (m_in.size() < header + 4 + length) {
                break;
            }
            QByteArray payload = m_in.mid(header + 4, length);
            for (qsizetype i = 0; i < payload.size(); ++i) {
                // The four mask bytes follow the length and repeat over the payload: byte 5 is
                // combined with mask byte 1.
                payload[i] = char(payload[i] ^ b[header + i % 4]);
            }
            frames.append({b[0] & 0x0F, payload});
            m_in.remove(0, header + 4 + length);
        }
        return frames;
    }

private:
    QTcpServer m_server;
    std::function<QByteArray(const QByteArray&)> m_answer;
    QTcpSocket* m_peer = nullptr;
    QByteArray m_in, m_request;
    bool m_shookHands = false;
};

// Gives the reply of a server that accepts: the SHA-1 of the key and the protocol's fixed GUID, in
// base64. The lower-case header name and the spelling "WebSocket" are legal, and a client that
// compared them by case would refuse this reply.
QByteArray acceptingAnswer(const QByteArray& key) {
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    return "HTTP/1.1 101 WebSocket Protocol Handshake\r\nUpgrade: WebSocket\r\nConnection: Upgrade\r\n"
           "sec-websocket-accept: " +
           accept + "\r\n\r\n";
}

} // namespace

TEST(WebSocketTransport, CarriesMessagesWholeWhateverTheFramesAndReadsAndAnswersPings) {
    Server server(acceptingAnswer);
    WebSocketTransport transport;
    QList<QByteArray> received;
    QString closedWith = QStringLiteral("(open)");
    QObject::connect(&transport, &WebSocketTransport::messageReceived,
                     [&](const QByteArray& message) { received.append(message); });
    QObject::connect(&transport, &WebSocketTransport::closed, [&](const QString& reason) { closedWith = reason; });
    QString error;
    ASSERT_TRUE(transport.open(server.url(), 5000, &error)) << error.toStdString();
    EXPECT_TRUE(server.request().startsWith("GET /devtools/browser/x HTTP/1.1\r\n")) << server.request().constData();
    EXPECT_FALSE(server.request().contains("Origin:"));

    const QByteArray large(70000, 'x'); // a 64-bit length
    const QByteArray medium(300, 'm');  // a 16-bit length
    // Six frames make three messages: two whole ones, then one in three parts with a ping after
    // its first part. The ping's text must not get into the message.
    QByteArray stream = frame(0x81, "{\"id\":1}") + frame(0x81, large) + frame(0x01, "first ") +
                        frame(0x89, "are you there") + frame(0x00, medium) + frame(0x80, " last");
    // Cut into pieces that end inside headers and payloads.
    for (qsizetype at = 0; at < stream.size(); at += 997) {
        server.peer()->write(stream.mid(at, 997));
        server.peer()->flush();
        // The condition is never true, so this is a pause of 2 ms in which the client can read the
        // piece before the next one is written.
        spinUntil([] { return false; }, 2);
    }
    spinUntil([&] { return received.size() == 3; });
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received[0], "{\"id\":1}");
    EXPECT_EQ(received[1], large);
    EXPECT_EQ(received[2], "first " + medium + " last");

    const QByteArray outgoing(1000, 'o');
    transport.send("{\"id\":2}");
    transport.send(outgoing);
    transport.send(large);
    QList<std::pair<int, QByteArray>> frames;
    // takeFrames() hands out each frame once, so the results are added up over the calls.
    spinUntil([&] {
        frames += server.takeFrames();
        return frames.size() >= 4;
    });
    ASSERT_EQ(frames.size(), 4);
    EXPECT_EQ(frames[0], (std::pair<int, QByteArray>{0xA, "are you there"})); // the pong, as it was asked
    EXPECT_EQ(frames[1], (std::pair<int, QByteArray>{0x1, "{\"id\":2}"}));
    EXPECT_EQ(frames[2], (std::pair<int, QByteArray>{0x1, outgoing}));
    EXPECT_EQ(frames[3], (std::pair<int, QByteArray>{0x1, large}));

    // The browser closes: the client answers the close and says why it is closed.
    server.peer()->write(frame(0x88, QByteArray("\x03\xE8", 2)));
    spinUntil([&] { return !transport.isOpen(); });
    EXPECT_EQ(closedWith, QStringLiteral("the browser closed the connection"));
    // The client can count as closed before its answer has reached the server, so the fifth frame
    // is waited for separately.
    spinUntil([&] {
        frames += server.takeFrames();
        return frames.size() >= 5;
    });
    ASSERT_EQ(frames.size(), 5);
    EXPECT_EQ(frames[4].first, 0x8);
}

// Each large message has 12 << 20, that is 12582912, bytes. The short third one has to queue
// behind them: written ahead of the waiting bytes, it would land in the middle of a frame.
TEST(WebSocketTransport, KeepsWhatTheSocketCannotTakeYetAndSendsItInOrder) {
    Server server(acceptingAnswer);
    WebSocketTransport transport;
    QString closedWith = QStringLiteral("(open)");
    QObject::connect(&transport, &WebSocketTransport::closed, [&](const QString& reason) { closedWith = reason; });
    QString error;
    ASSERT_TRUE(transport.open(server.url(), 5000, &error)) << error.toStdString();
    // Far more than the system's buffers hold: most of it waits in the client until the peer reads.
    const QByteArray first(12 << 20, 'a');
    const QByteArray second(12 << 20, 'b');
    transport.send(first);
    transport.send(second);
    transport.send("{\"id\":3}");
    QList<std::pair<int, QByteArray>> frames;
    spinUntil(
        [&] {
            frames += server.takeFrames();
            return frames.size() >= 3;
        },
        30000);
    ASSERT_EQ(frames.size(), 3);
    // EXPECT_TRUE on the comparison, because EXPECT_EQ would print both payloads of 12 MiB when it
    // fails.
    EXPECT_TRUE(frames[0].second == first);
    EXPECT_TRUE(frames[1].second == second);
    EXPECT_EQ(frames[2].second, "{\"id\":3}");

    // The connection goes without a close frame: the client is closed all the same, and says so.
    server.peer()->abort();
    spinUntil([&] { return !transport.isOpen(); });
    EXPECT_EQ(closedWith, QStringLiteral("the browser closed the connection"));
}

// Without the brackets, the colons inside the address could not be told from the one before the
// port.
TEST(WebSocketTransport, NamesAnIPv6LoopbackHostInBracketsInTheHandshake) {
    Server server(acceptingAnswer, QHostAddress::LocalHostIPv6);
    if (!server.listening()) {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    WebSocketTransport transport;
    QString error;
    ASSERT_TRUE(transport.open(server.url(), 5000, &error)) << error.toStdString();
    EXPECT_TRUE(server.request().contains("\r\nHost: [::1]:" + QByteArray::number(server.url().port()) + "\r\n"))
        << server.request().constData();
}

TEST(WebSocketTransport, RefusesAPeerThatDoesNotAnswerTheHandshakeAsAWebSocketEndpoint) {
    // In the first case the accept value is well formed but computed from another key, so only a
    // client that checks it against its own key notices. In the second the status line has to
    // appear in the error.
    const struct {
        const char* what;
        std::function<QByteArray(const QByteArray&)> answer;
        const char* error;
    } cases[] = {
        {"a wrong accept key", [](const QByteArray&) { return acceptingAnswer("another key"); },
         "did not answer as a WebSocket endpoint"},
        {"no upgrade", [](const QByteArray&) { return QByteArray("HTTP/1.1 403 Forbidden\r\n\r\n"); },
         "refused the connection (HTTP/1.1 403 Forbidden)"},
    };
    for (const auto& c : cases) {
        Server server(c.answer);
        WebSocketTransport transport;
        QString error;
        EXPECT_FALSE(transport.open(server.url(), 5000, &error)) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.what << ": " << error.toStdString();
        EXPECT_FALSE(transport.isOpen()) << c.what;
    }
    // Nobody listening: the socket's own reason.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    // The port is read before close(), after which serverPort() gives 0. The system has just
    // handed it out as free, so a connection to it should be refused.
    const quint16 port = closed.serverPort();
    closed.close();
    WebSocketTransport transport;
    QString error;
    EXPECT_FALSE(transport.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/x").arg(port)), 5000, &error));
    EXPECT_TRUE(error.contains(QLatin1String("Connection refused"))) << error.toStdString();
    // An address of another machine is not even tried.
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(transport.open(QUrl(QStringLiteral("ws://192.0.2.1:9/x")), 5000, &error));
    EXPECT_TRUE(error.contains(QLatin1String("not a loopback address"))) << error.toStdString();
    // Far below the 5000 ms allowed, which shows that the address was turned down by looking at it
    // and not by a connection attempt that ran out of time.
    EXPECT_LT(clock.elapsed(), 1000);
}

// Qt's sockets and event loop need an application object, so it is made before the first test
// runs.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
