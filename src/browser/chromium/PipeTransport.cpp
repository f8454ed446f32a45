/*
 * Carries NUL-ended messages to and from a browser over two non-blocking pipes, driven by the
 * event loop. Outgoing bytes collect in m_out and are written at once as far as the pipe takes
 * them; the write notifier sends the rest later. Incoming bytes collect in m_in and leave as
 * messageReceived, one signal per NUL. close() and failed reads or writes end in closeWith(),
 * which emits closed; the destructor closes without a signal.
 */
#include "PipeTransport.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

PipeTransport::PipeTransport(int writeFd, int readFd, QObject* parent)
    : DevToolsTransport(parent), m_writeFd(writeFd), m_readFd(readFd) {
    // A browser that has died must not take the program with it: a write to its closed pipe
    // fails with EPIPE instead of raising SIGPIPE (unless someone installed a handler already).
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        signal(SIGPIPE, SIG_IGN);
    }
    for (int fd : {writeFd, readFd}) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        // Processes started later must not inherit a copy, which would keep the pipe open after
        // this end is closed.
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    m_readNotifier = new QSocketNotifier(readFd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PipeTransport::readAvailable);
    m_writeNotifier = new QSocketNotifier(writeFd, QSocketNotifier::Write, this);
    // A pipe with room counts as writable all the time, so the notifier would fire on every turn
    // of the loop; writePending() enables it while bytes are left over.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PipeTransport::writePending);
}

PipeTransport::~PipeTransport() {
    if (m_readFd >= 0) {
        ::close(m_readFd);
    }
    if (m_writeFd >= 0) {
        ::close(m_writeFd);
    }
}

void PipeTransport::send(const QByteArray& message) {
    if (m_writeFd < 0) {
        return;
    }
    m_out.append(message);
    m_out.append('\0');
    writePending();
}

void PipeTransport::writePending() {
    while (!m_out.isEmpty() && m_writeFd >= 0) {
        ssize_t n = ::write(m_writeFd, m_out.constData(), size_t(m_out.size()));
        if (n > 0) {
            m_out.remove(0, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        closeWith(QStringLiteral("the browser closed its pipe"));
        return;
    }
    if (m_writeNotifier) {
        m_writeNotifier->setEnabled(!m_out.isEmpty());
    }
}

void PipeTransport::readAvailable() {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(m_readFd, buffer, sizeof buffer);
        if (n > 0) {
            m_in.append(buffer, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        // End of file or a hard error: the browser has gone. Deliver what came before.
        qsizetype start = 0;
        // With "a\0b\0c" in m_in this emits a and b; c, cut short by the end of the pipe, is
        // dropped.
        for (qsizetype end; (end = m_in.indexOf('\0', start)) >= 0; start = end + 1) {
            emit messageReceived(m_in.mid(start, end - start));
        }
        m_in.clear();
        closeWith(QStringLiteral("the browser closed its pipe"));
        return;
    }
    qsizetype start = 0;
    for (qsizetype end; (end = m_in.indexOf('\0', start)) >= 0; start = end + 1) {
        emit messageReceived(m_in.mid(start, end - start));
        // A handler may have called close(); the messages still in m_in are then not delivered.
        if (m_readFd < 0) {
            return;
        }
    }
    m_in.remove(0, start);
}

void PipeTransport::close() {
    closeWith(QString());
}

void PipeTransport::closeWith(const QString& reason) {
    // The read descriptor stands for the whole transport being open, so a second call does nothing
    // and closed is emitted once.
    if (m_readFd < 0) {
        return;
    }
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    ::close(m_readFd);
    ::close(m_writeFd);
    m_readFd = m_writeFd = -1;
    emit closed(reason);
}
