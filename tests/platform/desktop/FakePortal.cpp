// A stand-in for the desktop's portal service on a private session bus: the GlobalShortcuts
// interface as a portal offers it (CreateSession, BindShortcuts, ListShortcuts answered through
// Request objects' Response signals, Activated), plus a control interface through which a test
// sets the answers, reads what was asked and makes the portal emit Activated.
//
// Started with --without-global-shortcuts it owns the portal's name but offers no GlobalShortcuts
// interface, as a portal without that part does.
#include "PortalShortcut.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMap>
#include <QTimer>

namespace {

// Turns a unique bus name into one object path element, as ':' and '.' are not allowed there:
// ":1.42" becomes "1_42".
QString senderElement(const QDBusMessage& message) {
    QString sender = message.service();
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    return sender.replace(QLatin1Char('.'), QLatin1Char('_'));
}

} // namespace

// State shared by the objects on the bus: the control interface sets answers here, the shortcut
// interface reads them and records what it was asked, and the control interface hands the records
// back to the test.
class FakePortal : public QObject {
    Q_OBJECT
public:
    explicit FakePortal(QDBusConnection bus) : m_bus(std::move(bus)) {}

    QDBusConnection m_bus;
    // Grows with each CreateSession. Closing a session does not remove it here but adds its path
    // to closedSessions.
    QStringList sessions;
    QStringList closedSessions;
    uint bindCount = 0;
    // The lastBind members are replaced on each BindShortcuts call, even one that is answered with
    // a refusal.
    QString lastBindSession;
    QVariantMap lastBindTriggers;
    QVariantMap lastBindDescriptions;
    QMap<QString, QString> triggerOverrides;
    QMap<QString, QList<PortalShortcut>> boundShortcuts; // by session
    // Response code for later BindShortcuts calls. 0 means success, and any other value stores no
    // shortcuts and returns none.
    uint bindResponse = 0;
    bool bindWithoutShortcuts = false;

    // Builds the request path from the caller's name and its handle_token, so a client can work it
    // out and listen before calling: sender ":1.42" with token "t1" gives a path ending in
    // /1_42/t1. The outcome follows in a Response signal on that path.
    QDBusObjectPath request(const QDBusMessage& message, const QVariantMap& options, uint response,
                            const QVariantMap& results) {
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(senderElement(message), options.value(QStringLiteral("handle_token")).toString());
        // After the method's reply, as a portal does once the user has decided.
        QTimer::singleShot(0, this, [this, path, response, results] {
            QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
            signal << response << results;
            m_bus.send(signal);
        });
        return QDBusObjectPath(path);
    }
};

class GlobalShortcutsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    // Being a child of the portal object is what lets ExportAdaptors find this interface, and it
    // also hands ownership to the portal.
    explicit GlobalShortcutsAdaptor(FakePortal* portal) : QDBusAbstractAdaptor(portal), m_portal(portal) {}
    uint version() const { return 1; }

public slots:
    // Qt fills the trailing QDBusMessage parameter with the incoming call, and it is not part of
    // the D-Bus signature. It supplies the sender's name, which both the session path and the
    // request path need.
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message) {
        const QString session =
            QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                .arg(senderElement(message), options.value(QStringLiteral("session_handle_token")).toString());
        m_portal->sessions << session;
        // session_handle is a string, as real portals send it.
        return m_portal->request(message, options, 0, {{QStringLiteral("session_handle"), session}});
    }

    // Records the request, assigns each shortcut a trigger and reports the result through
    // request(). The parent window argument is left unnamed because nothing here depends on it.
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& session, const QList<PortalShortcut>& shortcuts,
                                  const QString&, const QVariantMap& options, const QDBusMessage& message) {
        ++m_portal->bindCount;
        m_portal->lastBindSession = session.path();
        m_portal->lastBindTriggers.clear();
        m_portal->lastBindDescriptions.clear();
        QList<PortalShortcut> assigned;
        for (const PortalShortcut& shortcut : shortcuts) {
            const QString preferred = shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
            m_portal->lastBindTriggers.insert(shortcut.id, preferred);
            m_portal->lastBindDescriptions.insert(shortcut.id,
                                                  shortcut.properties.value(QStringLiteral("description")));
            // The reported trigger is the one set through SetTrigger for this id, or else the
            // preferred one. A client asking for one key combination can thus be told that it was
            // given another.
            assigned << PortalShortcut{
                shortcut.id,
                {{QStringLiteral("description"), shortcut.properties.value(QStringLiteral("description"))},
                 {QStringLiteral("trigger_description"), m_portal->triggerOverrides.value(shortcut.id, preferred)}}};
        }
        QVariantMap results;
        // A refusal leaves whatever the session had bound before. With bindWithoutShortcuts set,
        // the shortcuts are stored but left out of the response, so a client learns its triggers
        // only through ListShortcuts.
        if (m_portal->bindResponse == 0) {
            m_portal->boundShortcuts.insert(session.path(), assigned);
            if (!m_portal->bindWithoutShortcuts)
                results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(assigned));
        }
        return m_portal->request(message, options, m_portal->bindResponse, results);
    }

    // Succeeds for an unknown session too, with an empty list.
    QDBusObjectPath ListShortcuts(const QDBusObjectPath& session, const QVariantMap& options,
                                  const QDBusMessage& message) {
        return m_portal->request(
            message, options, 0,
            {{QStringLiteral("shortcuts"), QVariant::fromValue(m_portal->boundShortcuts.value(session.path()))}});
    }

private:
    FakePortal* m_portal;
};

// The test's side of the fake. Its setters affect only calls that arrive later, so a test sets its
// answers before it lets the client bind.
class ControlAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.bramblequill.FakePortal")
public:
    explicit ControlAdaptor(FakePortal* portal) : QDBusAbstractAdaptor(portal), m_portal(portal) {}

public slots:
    void SetTrigger(const QString& id, const QString& description) {
        m_portal->triggerOverrides.insert(id, description);
    }
    void SetBindResponse(uint response) { m_portal->bindResponse = response; }
    void SetBindWithoutShortcuts(bool without) { m_portal->bindWithoutShortcuts = without; }
    uint BindCount() { return m_portal->bindCount; }
    QStringList Sessions() { return m_portal->sessions; }
    QStringList ClosedSessions() { return m_portal->closedSessions; }
    QString LastBindSession() { return m_portal->lastBindSession; }
    QVariantMap LastBindTriggers() { return m_portal->lastBindTriggers; }
    QVariantMap LastBindDescriptions() { return m_portal->lastBindDescriptions; }
    // Neither the session nor the id is checked against what was bound, so a test can also send an
    // activation that belongs to another session. The path is wrapped as QDBusObjectPath to go out
    // as an object path and not as a plain string.
    void EmitActivated(const QString& session, const QString& id) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                         QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1) << QVariantMap();
        m_portal->m_bus.send(signal);
    }

    // The user gave the shortcut id another trigger in the desktop's settings.
    void EmitShortcutsChanged(const QString& session, const QString& id, const QString& description) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                         QStringLiteral("ShortcutsChanged"));
        // Only the signal carries the new trigger. boundShortcuts stays as it was, so
        // ListShortcuts still answers with the old one.
        const QList<PortalShortcut> shortcuts = {
            PortalShortcut{id, {{QStringLiteral("trigger_description"), description}}}};
        signal << QVariant::fromValue(QDBusObjectPath(session)) << QVariant::fromValue(shortcuts);
        m_portal->m_bus.send(signal);
    }

private:
    FakePortal* m_portal;
};

// The sessions' objects: Close is all a client calls on them.
class FakeSessions : public QDBusVirtualObject {
public:
    explicit FakeSessions(FakePortal* portal) : m_portal(portal) {}
    QString introspect(const QString&) const override { return {}; }
    // Returning false leaves other calls to Qt as unhandled. For Close, the path is recorded
    // before the reply goes out, so once the client has its answer the test can find the session
    // in ClosedSessions.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.portal.Session") ||
            message.member() != QLatin1String("Close"))
            return false;
        m_portal->closedSessions << message.path();
        connection.send(message.createReply());
        return true;
    }

private:
    FakePortal* m_portal;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Needed before the adaptors are used, since Qt D-Bus can only pass lists of PortalShortcut
    // once their types are registered.
    RegisterPortalShortcutTypes();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        qFatal("fake portal: no session bus at DBUS_SESSION_BUS_ADDRESS");
    FakePortal portal(bus);
    if (!app.arguments().contains(QStringLiteral("--without-global-shortcuts")))
        new GlobalShortcutsAdaptor(&portal);
    // Offered with or without the GlobalShortcuts interface, so a test can always control the
    // fake.
    new ControlAdaptor(&portal);
    FakeSessions sessions(&portal);
    bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::ExportAdaptors);
    // SubPath lets this one object answer for all paths below the session node, so sessions need
    // no registration of their own as they are created.
    bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop/session"), &sessions,
                              QDBusConnection::SubPath);
    // The name last: a test that sees it may call everything at once.
    if (!bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
        qFatal("fake portal: the portal's name is taken");
    return app.exec();
}

#include "FakePortal.moc"
