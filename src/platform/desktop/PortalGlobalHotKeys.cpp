/*
 * Keeps the portal's shortcuts in step with the keys the program wants. Registrations only edit
 * m_wanted and queue a sync; the sync drops the old session and starts a chain of requests,
 * CreateSession, BindShortcuts and, if needed, ListShortcuts. Each answer handler starts the next
 * step or sets the final state. One chain runs at a time, and changes made meanwhile are compared
 * again when it ends. Activated signals are matched against the current session and m_bound before
 * they become presses.
 */
#include "PortalGlobalHotKeys.h"

#include "HotKeyTriggers.h"
#include "PortalRequest.h"
#include "PortalShortcut.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTimer>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// The call error is checked first, because an answer with an error still carries the default
// response of 2 and would otherwise read as a refusal.
QString answerFailure(const PortalAnswer& answer) {
    if (!answer.error.isEmpty())
        return QStringLiteral("the desktop's shortcuts service did not answer (%1)").arg(answer.error);
    if (answer.response == 1)
        return QStringLiteral("the request was cancelled at the desktop");
    return QStringLiteral("the desktop refused the keys");
}

// session_handle comes as a string (an old slip the portal keeps) or as an object path.
QString objectPathText(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

PortalGlobalHotKeys::PortalGlobalHotKeys(HotKeyActions actions, const QDBusConnection& bus, QObject* parent)
    : GlobalHotKeys(parent), m_bus(bus), m_actions(std::move(actions)) {
    RegisterPortalShortcutTypes();
    // Naming the portal's service makes Qt D-Bus take these signals only from the portal itself.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                  SLOT(onShortcutsChanged(QDBusMessage)));
}

PortalGlobalHotKeys::~PortalGlobalHotKeys() {
    closeSession();
}

// Blocks the caller for up to timeoutMs. An unconnected bus, an error, a timeout or an empty reply
// all count as version 0, so callers need no separate error path.
uint PortalGlobalHotKeys::portalVersion(const QDBusConnection& bus, int timeoutMs) {
    if (!bus.isConnected())
        return 0;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    return reply.arguments().first().value<QDBusVariant>().variant().toUInt();
}

// The pointer leads into m_actions, which is not changed after construction, so it stays valid as
// long as this object.
const HotKeyAction* PortalGlobalHotKeys::actionFor(int id) const {
    for (const HotKeyAction& action : m_actions)
        if (action.id == id)
            return &action;
    return nullptr;
}

// Ids without an action are turned away before they reach m_wanted. bind() relies on this: it uses
// the action of every wanted id without a null check. A stored value with no key also drops what
// the id held before.
HotKeyRegistration PortalGlobalHotKeys::registerStoredHotKey(quint32 stored, int id) {
    if (!actionFor(id))
        return HotKeyRegistration::Unavailable;
    if ((stored >> 16) == 0) {
        unregisterHotKey(id);
        return HotKeyRegistration::NoKey;
    }
    // A key the shortcuts format cannot name still goes out: the desktop lets the user pick one.
    m_wanted.insert(id, PortalTrigger(stored));
    scheduleSync();
    return HotKeyRegistration::Registered;
}

// An id that was not wanted changes nothing and queues no sync.
void PortalGlobalHotKeys::unregisterHotKey(int id) {
    if (m_wanted.remove(id))
        scheduleSync();
}

void PortalGlobalHotKeys::unregisterAll() {
    m_wanted.clear();
    scheduleSync();
}

// The zero timer runs once control returns to the event loop, so three registrations in a row lead
// to one sync that sees all three. The flag keeps further calls from queuing another.
void PortalGlobalHotKeys::scheduleSync() {
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    QTimer::singleShot(0, this, &PortalGlobalHotKeys::sync);
}

void PortalGlobalHotKeys::sync() {
    m_syncQueued = false;
    // A running chain is not interrupted. The flag makes send() queue a fresh sync after the
    // chain's last answer.
    if (m_requestRunning) {
        m_syncAfterRequest = true;
        return;
    }
    // Setting the same keys again leaves the live session alone. After a failure m_session is
    // empty, so the same keys are tried anew.
    if (!m_session.isEmpty() && m_wanted == m_bound)
        return;
    closeSession();
    m_assigned.clear();
    if (m_wanted.isEmpty()) {
        setState(State::Idle);
        return;
    }
    setState(State::Waiting);
    createSession();
}

// The counter keeps this object's tokens apart, and the process id separates programs: for process
// 4711 they end in 4711_1, 4711_2 and so on.
QString PortalGlobalHotKeys::nextToken() {
    return QStringLiteral("bramblequill%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_tokens);
}

// Sends one portal call and routes its answer to handler. The token must equal the handle_token
// inside call, since PortalRequest derives the path it listens on from it. The request is a child
// of this object, so it goes away with it.
void PortalGlobalHotKeys::send(const QDBusMessage& call, const QString& token,
                               void (PortalGlobalHotKeys::*handler)(const PortalAnswer&)) {
    m_requestRunning = true;
    auto* request = new PortalRequest(m_bus, call, token, this);
    connect(request, &PortalRequest::answered, this, [this, handler](const PortalAnswer& answer) {
        // Cleared before the handler runs, because the handler may send the next step and set it
        // again. The check below then still sees a running chain and leaves the postponed sync for
        // its last answer.
        m_requestRunning = false;
        (this->*handler)(answer);
        if (m_syncAfterRequest && !m_requestRunning) {
            m_syncAfterRequest = false;
            scheduleSync();
        }
    });
}

// Two tokens are drawn: one names this request, the other the session to be made.
void PortalGlobalHotKeys::createSession() {
    const QString token = nextToken();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("session_handle_token"), nextToken()}};
    send(call, token, &PortalGlobalHotKeys::onSessionCreated);
}

// An answer that reports success but brings no session handle counts as a failure too, since
// nothing could be bound to it.
void PortalGlobalHotKeys::onSessionCreated(const PortalAnswer& answer) {
    const QString session = objectPathText(answer.results.value(QStringLiteral("session_handle")));
    if (!answer.error.isEmpty() || answer.response != 0 || session.isEmpty()) {
        setState(State::Failed, answerFailure(answer));
        return;
    }
    m_session = session;
    m_bus.connect(kService, m_session, kSessionInterface, QStringLiteral("Closed"), this,
                  SLOT(onSessionClosed(QVariantMap)));
    bind();
}

// Takes m_wanted as it is now, so keys changed while the session was being created are already
// included. The copy in m_binding records what was asked, even if m_wanted changes before the
// answer.
void PortalGlobalHotKeys::bind() {
    m_binding = m_wanted;
    QList<PortalShortcut> shortcuts;
    for (auto it = m_binding.constBegin(); it != m_binding.constEnd(); ++it) {
        const HotKeyAction* action = actionFor(it.key());
        PortalShortcut shortcut{action->name, {{QStringLiteral("description"), action->description}}};
        if (!it.value().isEmpty())
            shortcut.properties.insert(QStringLiteral("preferred_trigger"), it.value());
        shortcuts << shortcut;
    }
    const QString token = nextToken();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("BindShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    send(call, token, &PortalGlobalHotKeys::onBound);
}

// m_bound comes from m_binding and not from m_wanted, so a postponed sync can tell that keys
// changed during the bind. It is set before any listing, which lets presses through while
// ListShortcuts is still pending; the state stays Waiting until then.
void PortalGlobalHotKeys::onBound(const PortalAnswer& answer) {
    if (m_session.isEmpty())
        return; // the desktop closed the session meanwhile (reported there)
    if (!answer.error.isEmpty() || answer.response != 0) {
        closeSession();
        setState(State::Failed, answerFailure(answer));
        return;
    }
    m_bound = m_binding;
    const QString key = QStringLiteral("shortcuts");
    if (!answer.results.contains(key)) {
        listShortcuts(); // a portal that does not say what it bound is asked
        return;
    }
    takeAssignments(answer.results.value(key));
    setState(State::Bound);
}

void PortalGlobalHotKeys::listShortcuts() {
    const QString token = nextToken();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ListShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap{{QStringLiteral("handle_token"), token}};
    send(call, token, &PortalGlobalHotKeys::onListed);
}

void PortalGlobalHotKeys::onListed(const PortalAnswer& answer) {
    if (m_session.isEmpty())
        return;
    // The keys are bound either way; only what the desktop made of them stays unknown.
    if (answer.error.isEmpty() && answer.response == 0)
        takeAssignments(answer.results.value(QStringLiteral("shortcuts")));
    setState(State::Bound);
}

// Replaces all earlier assignments. Shortcuts are matched to actions by name, unknown names are
// skipped, and a missing trigger description is stored as an empty text.
void PortalGlobalHotKeys::takeAssignments(const QVariant& shortcuts) {
    m_assigned.clear();
    for (const PortalShortcut& shortcut : PortalShortcutsFrom(shortcuts))
        for (const HotKeyAction& action : std::as_const(m_actions))
            if (action.name == shortcut.id)
                m_assigned.insert(action.id,
                                  shortcut.properties.value(QStringLiteral("trigger_description")).toString());
}

// Unsubscribes from Closed first, so that ending the session ourselves is not reported as the
// desktop ending it. m_wanted is kept, which lets sync() call this and then bind again.
void PortalGlobalHotKeys::closeSession() {
    if (m_session.isEmpty())
        return;
    m_bus.disconnect(kService, m_session, kSessionInterface, QStringLiteral("Closed"), this,
                     SLOT(onSessionClosed(QVariantMap)));
    // No answer is awaited: the portal ends the session's shortcuts either way.
    m_bus.send(QDBusMessage::createMethodCall(kService, m_session, kSessionInterface, QStringLiteral("Close")));
    m_session.clear();
    m_bound.clear();
}

// Both fields are set before the signal, so listeners read matching values. Leaving out failure
// clears an older reason.
void PortalGlobalHotKeys::setState(State state, const QString& failure) {
    m_state = state;
    m_failure = failure;
    emit stateChanged();
}

void PortalGlobalHotKeys::onActivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong,
                                      const QVariantMap&) {
    // Every session of every program hears this signal: only ours counts.
    if (m_session.isEmpty() || session.path() != m_session)
        return;
    // m_bound is empty until the bind is answered, so a press that arrives earlier is dropped.
    for (const HotKeyAction& action : std::as_const(m_actions))
        if (action.name == shortcutId && m_bound.contains(action.id)) {
            // Queued like the X11 presses: the command may open dialogs.
            QMetaObject::invokeMethod(this, "activated", Qt::QueuedConnection, Q_ARG(int, action.id));
            return;
        }
}

// Takes the raw message so that the session handle can be read as a string or as an object path.
void PortalGlobalHotKeys::onShortcutsChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || m_session.isEmpty() || objectPathText(arguments.at(0)) != m_session)
        return;
    takeAssignments(arguments.at(1));
    emit stateChanged();
}

// The wanted keys remain in m_wanted, but no new session is started here; a later change of
// registrations queues the sync that binds them again.
void PortalGlobalHotKeys::onSessionClosed(const QVariantMap&) {
    m_bus.disconnect(kService, m_session, kSessionInterface, QStringLiteral("Closed"), this,
                     SLOT(onSessionClosed(QVariantMap)));
    m_session.clear();
    m_bound.clear();
    m_assigned.clear();
    setState(State::Failed, QStringLiteral("the desktop ended the program's shortcuts"));
}
