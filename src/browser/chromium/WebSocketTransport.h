#pragma once

#include "DevToolsTransport.h"

#include <QUrl>

class QWebSocket;

// A DevTools endpoint of a browser the user started with --remote-debugging-port.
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

private:
    QWebSocket* m_socket;
    bool m_open = false;
};
