#include "DesktopSession.h"

#include "X11DesktopWindows.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <cstring>
#include <xcb/xcb.h>

DesktopSession::DesktopSession() {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        m_error = QStringLiteral("Xvfb is missing (Debian package xvfb)");
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
        m_error = QStringLiteral("openbox is missing (Debian package openbox)");
        return;
    }
    // Other programs on this machine run X servers too: take the first display nobody holds.
    for (int display = 70; display < 140 && !m_ok; ++display) {
        if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)) ||
            QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display))) {
            continue;
        }
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({QStringLiteral(":%1").arg(display), QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start();
        m_server.waitForStarted();
        for (int i = 0; i < 100 && m_server.state() == QProcess::Running; ++i) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display))) {
                m_ok = true;
                break;
            }
            QThread::msleep(50);
        }
        if (m_ok) {
            qputenv("DISPLAY", QStringLiteral(":%1").arg(display).toLatin1());
        } else if (m_server.state() == QProcess::Running) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }
    if (!m_ok) {
        m_error = QStringLiteral("no X display could be started");
        return;
    }
    m_manager.setProgram(QStringLiteral("openbox"));
    m_manager.setStandardOutputFile(QProcess::nullDevice());
    m_manager.setStandardErrorFile(QProcess::nullDevice());
    m_manager.start();
    m_manager.waitForStarted();
    m_ok = false;
    for (int i = 0; i < 100; ++i) {
        if (X11DesktopWindows().available()) {
            m_ok = true;
            break;
        }
        QThread::msleep(50);
    }
    if (!m_ok) {
        m_error = QStringLiteral("openbox did not start");
    }
}

DesktopSession::~DesktopSession() {
    if (m_connection) {
        xcb_disconnect(static_cast<xcb_connection_t*>(m_connection));
    }
    for (QProcess* p : {&m_manager, &m_server}) {
        if (p->state() == QProcess::Running) {
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished();
            }
        }
    }
}

quint32 DesktopSession::openPlainWindow(const char* title) {
    if (!m_connection) {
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
    xcb_flush(c);
    return window;
}
