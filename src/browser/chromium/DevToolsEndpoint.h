#pragma once

#include <QString>
#include <memory>

class DevToolsConnection;

// A DevTools endpoint "HOST:PORT" of a browser started elsewhere with --remote-debugging-port.
struct DevToolsEndpoint {
    QString host;
    quint16 port = 0;

    // Parses "HOST:PORT" (or "[v6]:PORT"). Only loopback hosts are accepted: a browser's debugging
    // port gives full control of it, and the program never reaches one on another machine.
    static bool parse(const QString& text, DevToolsEndpoint* endpoint, QString* error);

    // Asks the endpoint for its browser socket and opens it; null with a reason when nothing answers.
    std::unique_ptr<DevToolsConnection> connect(int timeoutMs, QString* error) const;

    QString toString() const;
};
