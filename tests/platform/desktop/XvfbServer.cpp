/*
 * Runs an X server without a screen, and a window manager on it if wanted, as child processes.
 * start() learns the display number through a pipe and keeps it in m_display. startWindowManager()
 * and run() put that value into their children's DISPLAY, so start() comes first; the test
 * process's own environment is not changed.
 */
#include "XvfbServer.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

XvfbServer::XvfbServer() = default;

XvfbServer::~XvfbServer() {
    // The window manager is a client of the server, so it goes first.
    for (QProcess* p : {m_windowManager.get(), m_server.get()}) {
        if (p && p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(1000);
        }
    }
}

bool XvfbServer::start(QString* error, const QString& size) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        *error = QStringLiteral("Xvfb is missing: install the Debian package xvfb");
        return false;
    }
    int fds[2];
    // The read end stays here, and the server gets the write end to report its display number.
    if (::pipe(fds) != 0) {
        *error = QStringLiteral("pipe failed");
        return false;
    }
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const int writeFd = fds[1];
    // Runs in the child between fork and exec. It puts the pipe's write end at descriptor 3, the
    // number that -displayfd names, whatever number pipe() gave it.
    m_server->setChildProcessModifier([writeFd] { ::dup2(writeFd, 3); });
    m_server->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("3"), QStringLiteral("-screen"), QStringLiteral("0"),
                     size, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ::close(fds[1]);
    // This process has closed its own write end by now. If the server exits early, the read below
    // meets the end of the pipe and leaves number empty, instead of waiting for ever.
    QByteArray number;
    char c;
    // The server writes its display number and a line end once it accepts clients.
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number.append(c);
    ::close(fds[0]);
    if (number.isEmpty()) {
        *error = QStringLiteral("Xvfb did not start");
        return false;
    }
    // A server that wrote 99 gives the display :99.
    m_display = QStringLiteral(":") + QString::fromLatin1(number);
    return true;
}

bool XvfbServer::startWindowManager(QString* error) {
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
        *error = QStringLiteral("openbox is missing: install the Debian package openbox");
        return false;
    }
    m_windowManager = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    m_windowManager->setProcessEnvironment(env);
    m_windowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // openbox announces itself on the root window; wait until EWMH is there.
    QElapsedTimer timer;
    timer.start();
    // Asks with a fresh xprop run about every 100 ms, because the property appears only once
    // openbox has taken over the root window. Its output names a window id only when the property
    // is set.
    while (timer.elapsed() < 10000) {
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        probe.waitForFinished(3000);
        if (probe.readAllStandardOutput().contains("window id"))
            return true;
        QThread::msleep(100);
    }
    *error = QStringLiteral("openbox did not come up");
    return false;
}

int XvfbServer::run(const QString& program, const QStringList& arguments, int timeoutMs) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    // A timeout, a program that cannot be started and a crash all give -1; otherwise the result is
    // the program's own exit code.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
