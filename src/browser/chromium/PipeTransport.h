#pragma once

#include "DevToolsTransport.h"

class QSocketNotifier;

// The pipe a browser opens with --remote-debugging-pipe: we write NUL-ended JSON to its file
// descriptor 3 and read its NUL-ended replies from its descriptor 4. No network port is opened.
class PipeTransport : public DevToolsTransport {
    Q_OBJECT
public:
    // Takes over both descriptors (non-blocking, close-on-exec).
    PipeTransport(int writeFd, int readFd, QObject* parent = nullptr);
    ~PipeTransport() override;

    bool isOpen() const override { return m_readFd >= 0; }
    void send(const QByteArray& message) override;
    void close() override;

private:
    void readAvailable();
    void writePending();
    void closeWith(const QString& reason);

    int m_writeFd;
    int m_readFd;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_in;
    QByteArray m_out;
};
