#pragma once

#include "DevToolsTransport.h"

#include <QByteArray>
#include <QUrl>

class LoopbackSocket;

// A browser's WebSocket endpoint on this machine (a DevTools port the user opened with
// --remote-debugging-port, Firefox's WebDriver BiDi port): the client side of the WebSocket
// protocol (RFC 6455) over a plain TCP socket, no extensions; it sends text messages and takes
// text and binary ones alike. The endpoints are loopback ones, so there is no TLS: a TLS-capable
// socket would load the TLS backend and the system's certificates, which cost each process of the
// tool some 10 ms before its first message.
class WebSocketTransport : public DevToolsTransport {
    Q_OBJECT
public:
    explicit WebSocketTransport(QObject* parent = nullptr);
    ~WebSocketTransport() override;

    // Opens the socket and waits (keeping the event loop running) until it is open or fails.
    bool open(const QUrl& url, int timeoutMs, QString* error);

    bool isOpen() const override;
    void send(const QByteArray& message) override;
    void close() override;

    // The most a message may hold; a larger one closes the connection.
    static constexpr qsizetype kMaxMessageSize = 512 * 1024 * 1024;

private:
    void readFrames();
    void sendFrame(int opcode, const QByteArray& payload);
    void lose(const QString& reason);

    LoopbackSocket* m_socket;
    bool m_open = false;
    QByteArray m_in;      // what came and is not yet a whole frame
    QByteArray m_message; // the parts of a message in several frames so far
};
