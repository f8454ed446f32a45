#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

// A session bus of the test's own (dbus-daemon with a configuration in a temporary folder), with
// the fake portal service on it when asked. Stops both when destroyed; the test's connection to
// the bus is closed first, so objects using it must be gone by then.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();

    // False (with a message naming the package) when dbus-daemon is missing or does not come up.
    bool start(QString* error);
    // Starts the fake portal (tests/platform/desktop/FakePortal.cpp) and waits until it owns the
    // portal's name.
    bool startFakePortal(QString* error, const QStringList& arguments = {});

    QString address() const { return m_address; }
    QDBusConnection connection() const;
    // A call to the fake portal's control interface; its reply.
    QDBusMessage control(const QString& method, const QVariantList& arguments = {}) const;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_daemon;
    std::unique_ptr<QProcess> m_portal;
    QString m_address;
    QString m_connectionName;
};
