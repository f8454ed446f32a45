// A DevTools endpoint as the settings name it and as it answers: the input's text up to its first
// zero byte is the endpoint ("HOST:PORT"), the rest the HTTP answer to /json/version of a peer on
// a loopback port.
#include "DevToolsConnection.h"
#include "DevToolsEndpoint.h"
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    const qsizetype zero = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(bytes.left(zero < 0 ? bytes.size() : zero));
    const QByteArray answer = zero < 0 ? QByteArray() : bytes.mid(zero + 1);

    DevToolsEndpoint endpoint;
    QString error;
    if (DevToolsEndpoint::parse(text, &endpoint, &error)) {
        // Whatever the text, only a loopback address is ever reached.
        FUZZ_CHECK(QHostAddress(endpoint.host).isLoopback());
        FUZZ_CHECK(endpoint.port != 0);
    } else {
        FUZZ_CHECK(!error.isEmpty());
    }

    // One answer from a peer that then goes away (so that a browser socket it advertises is refused).
    QTcpServer server;
    FUZZ_CHECK(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, [&server, &answer] {
        QTcpSocket* peer = server.nextPendingConnection();
        server.close();
        peer->write(answer);
        peer->disconnectFromHost();
    });
    DevToolsEndpoint peer;
    peer.host = QStringLiteral("127.0.0.1");
    peer.port = server.serverPort();
    const auto connection = peer.connect(2000, &error);
    FUZZ_CHECK(connection || !error.isEmpty());
    return 0;
}
