#pragma once

#include "DesktopWindows.h"
#include "SessionKind.h"

#include <memory>

// The desktop's windows through EWMH on an X11 display ($DISPLAY): _NET_ACTIVE_WINDOW,
// _NET_CLIENT_LIST_STACKING, _NET_WM_NAME, _NET_WM_PID, WM_CLASS and /proc/PID/exe. It keeps a
// connection of its own, so it works without a Qt GUI application (the command-line tool). Under a
// Wayland session it sees only the XWayland windows.
class X11DesktopWindows : public DesktopWindows {
public:
    explicit X11DesktopWindows(SessionKind session = DetectSessionKind());
    ~X11DesktopWindows() override;

    bool available() override;
    bool showsEveryWindow() override { return m_session != SessionKind::Wayland; }
    quint32 foregroundWindow() override;
    bool describe(quint32 handle, DesktopWindow* window) override;
    QList<DesktopWindow> windowsTopFirst() override;
    void activate(quint32 handle) override;

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
    SessionKind m_session;
};
