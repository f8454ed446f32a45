// What a browser sends over the DevTools pipe: zero-ended JSON messages, read by the pipe transport
// and taken apart by the connection into replies to the commands sent and events.
#include "DevToolsConnection.h"
#include "FuzzSupport.h"
#include "PipeTransport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <cstdio>
#include <fcntl.h>

namespace {

constexpr std::size_t kPipeBytes = 60000; // what one write into an empty pipe takes whole

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kPipeBytes)
        return 0;
    int toBrowser[2];
    int fromBrowser[2];
    FUZZ_CHECK(pipe2(toBrowser, O_CLOEXEC) == 0 && pipe2(fromBrowser, O_CLOEXEC) == 0);
    DevToolsConnection connection(std::make_unique<PipeTransport>(toBrowser[1], fromBrowser[0]));
    int events = 0;
    QObject::connect(&connection, &DevToolsConnection::eventReceived,
                     [&events](const QString& method, const QJsonObject& params, const QString& sessionId) {
                         events += int(method.size() + params.size() + sessionId.size() > 0);
                     });
    const int first = connection.post(QStringLiteral("Target.getTargets"));
    const int second = connection.post(QStringLiteral("Runtime.evaluate"), {{QStringLiteral("expression"), 1}},
                                       QStringLiteral("session"));
    const int forgotten = connection.post(QStringLiteral("Page.enable"));
    connection.forget(forgotten);

    // The browser's answer, then its end.
    FUZZ_CHECK(::write(fromBrowser[1], data, size) == ssize_t(size));
    ::close(fromBrowser[1]);
    for (int round = 0; round < 100 && connection.isOpen(); ++round)
        QCoreApplication::processEvents();
    FUZZ_CHECK(!connection.isOpen());
    for (int id : {first, second, forgotten}) {
        const DevToolsConnection::Reply reply = connection.wait(id, 0);
        for (auto it = reply.result.begin(); it != reply.result.end(); ++it)
            it.value().toArray().size();
    }
    ::close(toBrowser[0]);
    return 0;
}
