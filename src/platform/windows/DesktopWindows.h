#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The desktop's top-level windows as the browser commands see them. One implementation per window
// system; tests use a plain one.
struct DesktopWindow {
    quint32 handle = 0;
    QByteArray title;   // as the window manager shows it, UTF-8
    QString executable; // the full path of the owning process's program; empty when unknown
    qint64 pid = 0;
    QString instanceName; // WM_CLASS: the instance ("Navigator") and the class ("firefox-esr")
    QString className;
    bool visible = false; // mapped and viewable
    bool desktop = false; // the desktop itself (what shows when no window is in front)
};

class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;

    // False when the windows cannot be seen at all (no window manager that tells, or Wayland):
    // callers then skip every window step.
    virtual bool available() = 0;
    // False when windows of the desktop are missing from the table, so that it cannot tell which
    // window the user is in: under Wayland it holds only the XWayland windows. The tab search then
    // decides which browser tab is in front.
    virtual bool showsEveryWindow() { return true; }
    // The window in front; 0 when there is none.
    virtual quint32 foregroundWindow() = 0;
    // What is known of one window; false when it does not exist.
    virtual bool describe(quint32 handle, DesktopWindow* window) = 0;
    // Every managed top-level window, the top of the stacking order first.
    virtual QList<DesktopWindow> windowsTopFirst() = 0;
    // Brings the window to the front.
    virtual void activate(quint32 handle) = 0;
};
