#pragma once

#include "GlobalHotKeys.h"
#include "HotKeyAction.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QHash>
#include <QMap>
#include <QSet>

struct PortalAnswer;

// Hot keys through the desktop's global shortcuts portal (org.freedesktop.portal.GlobalShortcuts),
// the way a Wayland session gives a program system-wide keys. The program names its commands and
// the stored keys as preferred triggers; the desktop decides (it may ask the user) and reports what
// it assigned. Everything is asynchronous: a registration is handed on at once, the portal's answer
// comes later (stateChanged()), and presses arrive as the portal's Activated signal for our session.
//
// A portal binds a session's shortcuts once, so a change of keys ends the session and binds the new
// keys in a new one. Registrations made in one go (the three keys at start-up or on Apply) become
// one binding.
class PortalGlobalHotKeys : public GlobalHotKeys {
    Q_OBJECT
public:
    enum class State {
        Idle,    // nothing to bind
        Waiting, // asked, the desktop has not answered yet
        Bound,   // the desktop took the keys (assignedTrigger() tells what it made of each)
        Failed,  // the desktop took none (failure() tells why)
    };

    PortalGlobalHotKeys(HotKeyActions actions, const QDBusConnection& bus = QDBusConnection::sessionBus(),
                        QObject* parent = nullptr);
    ~PortalGlobalHotKeys() override;

    // The version of the portal's GlobalShortcuts interface on bus; 0 when there is none. Waits at
    // most timeoutMs for the answer.
    static uint portalVersion(const QDBusConnection& bus, int timeoutMs);

    // Registered means handed to the portal: what it makes of it follows in state().
    HotKeyRegistration registerStoredHotKey(quint32 stored, int id) override;
    void unregisterHotKey(int id) override;
    void unregisterAll() override;
    bool isRegistered(int id) const override { return m_wanted.contains(id); }

    State state() const { return m_state; }
    QString failure() const { return m_failure; }
    // What the desktop says triggers the command of id ("Ctrl+Alt+F"); empty while it has not
    // answered, or when it assigned no key.
    QString assignedTrigger(int id) const { return m_assigned.value(id); }
    // The portal's session of the current binding; empty when there is none.
    QString sessionHandle() const { return m_session; }

signals:
    void stateChanged();

private slots:
    void onActivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp,
                     const QVariantMap& options);
    void onShortcutsChanged(const QDBusMessage& message);
    void onSessionClosed(const QVariantMap& details);

private:
    void scheduleSync();
    void sync();
    void createSession();
    void bind();
    void listShortcuts();
    void closeSession();
    void send(const QDBusMessage& call, const QString& token,
              void (PortalGlobalHotKeys::*handler)(const PortalAnswer&));
    void onSessionCreated(const PortalAnswer& answer);
    void onBound(const PortalAnswer& answer);
    void onListed(const PortalAnswer& answer);
    void takeAssignments(const QVariant& shortcuts);
    void setState(State state, const QString& failure = {});
    QString nextToken();
    const HotKeyAction* actionFor(int id) const;

    QDBusConnection m_bus;
    HotKeyActions m_actions;
    QMap<int, QString> m_wanted;  // id → preferred trigger (empty: the desktop picks)
    QMap<int, QString> m_binding; // what the bind in flight asks for
    QMap<int, QString> m_bound;   // what the current session holds
    QHash<int, QString> m_assigned;
    QString m_session;
    State m_state = State::Idle;
    QString m_failure;
    bool m_requestRunning = false;
    bool m_syncQueued = false;
    bool m_syncAfterRequest = false;
    int m_tokens = 0;
};
