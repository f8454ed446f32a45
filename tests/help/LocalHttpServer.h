#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

// A one-request web server on 127.0.0.1 for the update check's tests, run by the test's own
// thread. It reads the request up to its empty line and then answers as told.
class LocalHttpServer : public QObject {
public:
    enum class Mode {
        Answer,     // sends the answer and closes
        CloseEarly, // closes as soon as the request is in, sending nothing
        Stall,      // reads the request and never answers
    };

    explicit LocalHttpServer(Mode mode, QByteArray answer = {}) : m_mode(mode), m_answer(std::move(answer)) {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    const QByteArray& request() const { return m_request; }
    int connections() const { return m_connections; }

private:
    void serve(QTcpSocket* socket) {
        ++m_connections;
        m_request.clear();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            const bool complete = m_request.contains("\r\n\r\n");
            m_request += socket->readAll();
            if (complete || !m_request.contains("\r\n\r\n"))
                return;
            switch (m_mode) {
            case Mode::Answer:
                socket->write(m_answer);
                socket->disconnectFromHost();
                break;
            case Mode::CloseEarly:
                socket->disconnectFromHost();
                break;
            case Mode::Stall:
                break;
            }
        });
    }

    QTcpServer m_server;
    Mode m_mode;
    QByteArray m_answer;
    QByteArray m_request;
    int m_connections = 0;
};
