#pragma once

#include "XvfbServer.h"

#include <QString>

// An X server of the tests' own (Xvfb on a display it chooses itself) with openbox managing it;
// DISPLAY points at it while the session lives, and the session is an X11 one.
class DesktopSession {
public:
    DesktopSession();
    ~DesktopSession();
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    // A plain top-level window of this program, mapped and given the focus by the window manager.
    quint32 openPlainWindow(const char* title);

private:
    XvfbServer m_x;
    bool m_ok = false;
    QString m_error;
    void* m_connection = nullptr;
};
