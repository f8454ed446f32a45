/*
 * Runs a dbus-daemon of the test's own and hands out a named Qt connection to it. start() writes
 * the configuration, launches the daemon and reads the bus address from its standard output. That
 * address is what connection() connects to and what startFakePortal() gives its child process, so
 * start() has to succeed before the other calls are of use. control() then talks to the portal
 * process over the same named connection.
 */
#include "PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace {
constexpr int kStartDeadlineMs = 30000;
}

PrivateSessionBus::PrivateSessionBus() {
    // Qt keeps connections in a process-wide table by name, so each object needs a name of its
    // own: the first gets private-session-bus-1, the next private-session-bus-2.
    static int count = 0;
    m_connectionName = QStringLiteral("private-session-bus-%1").arg(++count);
}

PrivateSessionBus::~PrivateSessionBus() {
    if (!m_address.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
    // The portal is a client of the daemon and is stopped first. Either pointer is null when its
    // start function was not reached.
    for (QProcess* process : {m_portal.get(), m_daemon.get()}) {
        if (process && process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(10000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
}

bool PrivateSessionBus::start(QString* error) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        *error = QStringLiteral("dbus-daemon is not installed (Debian package dbus-daemon)");
        return false;
    }
    const QString config = m_folder.filePath(QStringLiteral("session.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    // %1 becomes the temporary folder, where the daemon creates its socket. The own="*" rule lets
    // the fake portal take the desktop portal's name.
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig>\n"
                              "  <type>session</type>\n"
                              "  <listen>unix:dir=%1</listen>\n"
                              "  <auth>EXTERNAL</auth>\n"
                              "  <policy context=\"default\">\n"
                              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                              "    <allow eavesdrop=\"true\"/>\n"
                              "    <allow own=\"*\"/>\n"
                              "  </policy>\n"
                              "</busconfig>\n")
                   .arg(m_folder.path())
                   .toUtf8());
    file.close();

    m_daemon = std::make_unique<QProcess>();
    m_daemon->setStandardErrorFile(QProcess::nullDevice()); // root's runs warn about their file limit
    // --nofork keeps the daemon as the direct child, so state() and terminate() act on the daemon
    // itself. The address goes to descriptor 1, the pipe that is read below.
    m_daemon->start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address=1"),
                             QStringLiteral("--nofork")});
    const QDeadlineTimer deadline(kStartDeadlineMs);
    // Ends at a full line, at the deadline or when the daemon exits. Without output the address
    // stays empty, which is reported as the failure.
    while (!m_daemon->canReadLine() && !deadline.hasExpired() && m_daemon->state() != QProcess::NotRunning)
        m_daemon->waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon->readLine()).trimmed();
    if (m_address.isEmpty()) {
        *error = QStringLiteral("dbus-daemon gave no address");
        return false;
    }
    if (!connection().isConnected()) {
        *error = QStringLiteral("cannot connect to the private bus at %1").arg(m_address);
        return false;
    }
    return true;
}

QDBusConnection PrivateSessionBus::connection() const {
    // Looks the name up without connecting. Until connectToBus() has registered the name this
    // object is disconnected, so the first call opens the connection and later ones reuse it.
    QDBusConnection bus(m_connectionName);
    if (bus.isConnected())
        return bus;
    return QDBusConnection::connectToBus(m_address, m_connectionName);
}

bool PrivateSessionBus::startFakePortal(QString* error, const QStringList& arguments) {
    m_portal = std::make_unique<QProcess>();
    m_portal->setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set only in the child's copy of the environment; the test process keeps its own session bus
    // address.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    m_portal->setProcessEnvironment(environment);
    m_portal->start(QStringLiteral(BQ_FAKE_PORTAL), arguments);
    const QDeadlineTimer deadline(kStartDeadlineMs);
    const QString name = QStringLiteral("org.freedesktop.portal.Desktop");
    // Owning the name is the sign that the portal is ready. An exit of the process ends the wait
    // early instead of using up the 30 seconds.
    while (!connection().interface()->isServiceRegistered(name).value()) {
        if (deadline.hasExpired() || m_portal->state() == QProcess::NotRunning) {
            *error = QStringLiteral("the fake portal did not come up");
            return false;
        }
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return true;
}

QDBusMessage PrivateSessionBus::control(const QString& method, const QVariantList& arguments) const {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                       QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.bramblequill.FakePortal"), method);
    call.setArguments(arguments);
    // Blocks the calling thread for up to 30 seconds; a failed call comes back as a message of the
    // error type.
    return connection().call(call, QDBus::Block, kStartDeadlineMs);
}
