/*
 * Answers HTTP requests from a table of pages on a loopback port, driven by the event loop of its
 * thread. The bytes of a connection gather in a property of its socket until serve() has a whole
 * header and body; then the request is recorded and answered. A server that shares another's pages
 * also adds its requests to that server's list, so one list shows what both received.
 */
#include "TestHttpServer.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

TestHttpServer::TestHttpServer() : m_pages(&m_ownPages) {
    // Port 0 lets the system pick a free port, which port() then reports.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

void TestHttpServer::setPage(const QByteArray& path, const QByteArray& html) {
    m_pages->insert(path, html);
}

void TestHttpServer::setOrigins(const QByteArray& a, const QByteArray& b, const QByteArray& l) {
    for (auto it = m_pages->begin(); it != m_pages->end(); ++it) {
        it.value().replace("{A}", a).replace("{B}", b).replace("{L}", l);
    }
}

QList<TestHttpServer::Request> TestHttpServer::requests() const {
    return m_requests;
}

bool TestHttpServer::waitForRequest(const QByteArray& prefix, int timeoutMs, Request* request) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Requests are never dropped from the list, so a match from earlier returns at once.
        for (const Request& r : std::as_const(m_requests)) {
            if (r.path.startsWith(prefix)) {
                if (request) {
                    *request = r;
                }
                return true;
            }
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void TestHttpServer::serve(QTcpSocket* socket) {
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    const QByteArray header = buffer.left(headerEnd);
    qsizetype length = 0;
    for (const QByteArray& line : header.split('\n')) {
        if (line.toLower().startsWith("content-length:")) {
            // 15 is the length of "content-length:". Without that header the length stays 0 and
            // the request ends at the blank line.
            length = line.mid(15).trimmed().toLongLong();
        }
    }
    // The 4 is the blank line itself: a header end at 100 and a body of 20 need 124 bytes.
    if (buffer.size() < headerEnd + 4 + length) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("buffer", buffer.mid(headerEnd + 4 + length));
    const QList<QByteArray> requestLine = header.left(header.indexOf("\r\n")).split(' ');
    Request request{requestLine.value(0), requestLine.value(1), buffer.mid(headerEnd + 4, length)};
    m_requests.append(request);
    if (m_shared) {
        m_shared->m_requests.append(request);
    }
    // The query stays in the recorded path but does not take part in the lookup: "/done0?q=value0"
    // looks for "/done0".
    const QByteArray path = request.path.split('?').first();
    if (path == "/never") {
        // Headers and the start of a page, then nothing more: the page stays loading.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n"
                      "<html><head><title>Never</title></head><body><input name=\"late\">");
        socket->flush();
        m_neverEnding.append(socket);
        return;
    }
    const auto page = m_pages->constFind(path);
    const QByteArray body = page == m_pages->cend() ? QByteArray("<html><body>not found</body></html>") : *page;
    socket->write(
        (page == m_pages->cend() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK") +
        QByteArray("\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nContent-Length: ") +
        QByteArray::number(body.size()) + "\r\n\r\n" + body);
}
