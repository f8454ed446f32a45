#pragma once

#include "HotKeyAction.h"

#include <QDBusConnection>
#include <QProcessEnvironment>
#include <functional>
#include <memory>

class GlobalHotKeys;
class PortalGlobalHotKeys;
enum class SessionKind;

// How this session gives the program system-wide keys.
enum class HotKeyDesktop {
    X11,          // X11 grabs
    Portal,       // Wayland with the global shortcuts portal
    GnomeWayland, // Wayland without the portal on GNOME: X11 grabs (XWayland windows only), and GNOME's
                  // custom shortcuts can run the commands instead
    OtherWayland, // Wayland without the portal elsewhere: X11 grabs (XWayland windows only)
};

// portalVersion: of the GlobalShortcuts interface, 0 without one; currentDesktop: XDG_CURRENT_DESKTOP.
HotKeyDesktop ChooseHotKeyDesktop(SessionKind session, uint portalVersion, const QString& currentDesktop);

// The hot-key backend of this session, chosen once at start-up: the portal only asked under Wayland.
class HotKeysForSession {
public:
    // The session bus is only opened under Wayland (opening it elsewhere may start a bus).
    explicit HotKeysForSession(HotKeyActions actions,
                               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    HotKeysForSession(HotKeyActions actions, const QProcessEnvironment& environment, const QDBusConnection& bus);
    ~HotKeysForSession();

    HotKeyDesktop desktop() const { return m_desktop; }
    GlobalHotKeys* hotKeys() const { return m_hotKeys.get(); }
    // The portal backend when desktop() is Portal, else null.
    PortalGlobalHotKeys* portal() const;
    const HotKeyActions& actions() const { return m_actions; }

private:
    void choose(const QProcessEnvironment& environment, const std::function<QDBusConnection()>& bus);

    HotKeyActions m_actions;
    HotKeyDesktop m_desktop = HotKeyDesktop::X11;
    std::unique_ptr<GlobalHotKeys> m_hotKeys;
};
