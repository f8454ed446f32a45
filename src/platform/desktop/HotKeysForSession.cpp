/*
 * Picks the hot-key backend once, during construction. The session kind decides whether the bus is
 * touched at all, the portal's version and the desktop name then settle the kind of desktop, and
 * that kind decides which backend object is created.
 */
#include "HotKeysForSession.h"

#include "PortalGlobalHotKeys.h"
#include "SessionKind.h"
#include "X11GlobalHotKeys.h"

namespace {
// Start-up waits this long at most for the portal (it may be started on demand by the bus).
constexpr int kPortalQueryTimeoutMs = 3000;
} // namespace

HotKeyDesktop ChooseHotKeyDesktop(SessionKind session, uint portalVersion, const QString& currentDesktop) {
    if (session != SessionKind::Wayland)
        return HotKeyDesktop::X11;
    if (portalVersion >= 1)
        return HotKeyDesktop::Portal;
    // The variable is a colon-separated list, and whole entries are compared: "ubuntu:GNOME"
    // matches, "GNOME-Classic" alone does not.
    const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& desktop : desktops)
        if (desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return HotKeyDesktop::GnomeWayland;
    return HotKeyDesktop::OtherWayland;
}

HotKeysForSession::HotKeysForSession(HotKeyActions actions, const QProcessEnvironment& environment)
    : m_actions(std::move(actions)) {
    choose(environment, [] { return QDBusConnection::sessionBus(); });
}

HotKeysForSession::HotKeysForSession(HotKeyActions actions, const QProcessEnvironment& environment,
                                     const QDBusConnection& bus)
    : m_actions(std::move(actions)) {
    choose(environment, [&bus] { return bus; });
}

void HotKeysForSession::choose(const QProcessEnvironment& environment, const std::function<QDBusConnection()>& bus) {
    const SessionKind session = DetectSessionKind(environment);
    // Outside Wayland the supplier is not called, so no bus is opened. The stand-by connection
    // goes unused there, because the version is 0 and the choice is X11.
    const QDBusConnection connection = session == SessionKind::Wayland ? bus() : QDBusConnection(QString());
    const uint version =
        session == SessionKind::Wayland ? PortalGlobalHotKeys::portalVersion(connection, kPortalQueryTimeoutMs) : 0;
    m_desktop = ChooseHotKeyDesktop(session, version, environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")));
    if (m_desktop == HotKeyDesktop::Portal)
        m_hotKeys = std::make_unique<PortalGlobalHotKeys>(m_actions, connection);
    else
        m_hotKeys = std::make_unique<X11GlobalHotKeys>();
}

HotKeysForSession::~HotKeysForSession() = default;

// The cast holds because choose() creates a portal backend exactly when it sets m_desktop to
// Portal. The object stays owned by m_hotKeys.
PortalGlobalHotKeys* HotKeysForSession::portal() const {
    return m_desktop == HotKeyDesktop::Portal ? static_cast<PortalGlobalHotKeys*>(m_hotKeys.get()) : nullptr;
}
