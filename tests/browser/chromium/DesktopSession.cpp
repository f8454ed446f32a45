/*
 * Brings up a private X server with openbox and opens plain windows on it. The constructor goes in
 * order: server, environment, window manager, then up to 100 tries, 50 ms apart, until the window
 * table is available; a step that fails leaves ok() false. The environment is the whole process's,
 * so programs started later inherit it.
 */
#include "DesktopSession.h"

#include "X11DesktopWindows.h"

#include <QThread>
#include <cstring>
#include <xcb/xcb.h>

DesktopSession::DesktopSession() {
    if (!m_x.start(&m_error))
        return;
    qputenv("DISPLAY", m_x.display().toLatin1());
    // An X11 session, even when the tests run inside a Wayland one.
    qputenv("XDG_SESSION_TYPE", "x11");
    qunsetenv("WAYLAND_DISPLAY");
    if (!m_x.startWindowManager(&m_error))
        return;
    // The window table must see the manager's root properties too.
    for (int i = 0; i < 100 && !m_ok; ++i) {
        m_ok = X11DesktopWindows().available();
        if (!m_ok)
            QThread::msleep(50);
    }
    if (!m_ok)
        m_error = QStringLiteral("openbox did not start");
}

DesktopSession::~DesktopSession() {
    if (m_connection)
        xcb_disconnect(static_cast<xcb_connection_t*>(m_connection));
}

quint32 DesktopSession::openPlainWindow(const char* title) {
    if (!m_connection) {
        // The first call connects to the display named by DISPLAY, which the constructor set. The
        // connection is kept because the server destroys a client's windows when it disconnects.
        m_connection = xcb_connect(nullptr, nullptr);
    }
    auto* c = static_cast<xcb_connection_t*>(m_connection);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(strlen(title)),
                        title);
    xcb_map_window(c, window);
    // Requests are buffered until flushed; without this the window might not appear.
    xcb_flush(c);
    return window;
}
