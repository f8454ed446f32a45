#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

// A small HTTP server on 127.0.0.1 for the browser tests. It serves the pages it is given, records
// every request (the tests look at submitted forms), and answers "/never" with a page whose body
// never ends, so that the page never finishes loading.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path; // with the query
        QByteArray body;
    };

    TestHttpServer();
    quint16 port() const { return m_server.serverPort(); }

    // path: "/name.html"; {A}, {B} and {L} in the page become this server's origin, the second
    // server's origin and this server's origin named localhost (another site).
    void setPage(const QByteArray& path, const QByteArray& html);
    void setOrigins(const QByteArray& a, const QByteArray& b, const QByteArray& l);
    // Serves the same pages as other.
    void sharePagesWith(TestHttpServer* other) {
        m_pages = other->m_pages;
        m_shared = other;
    }

    QList<Request> requests() const;
    // Waits (keeping the event loop running) until a request to a path starting with prefix came.
    bool waitForRequest(const QByteArray& prefix, int timeoutMs, Request* request = nullptr);

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QByteArray, QByteArray>* m_pages;
    QHash<QByteArray, QByteArray> m_ownPages;
    TestHttpServer* m_shared = nullptr;
    QList<Request> m_requests;
    QList<QTcpSocket*> m_neverEnding;
};
