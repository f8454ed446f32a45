#pragma once

#include <QProcess>
#include <QString>

// An X server of the tests' own (Xvfb on the first free display) with openbox managing it; DISPLAY
// points at it while the session lives.
class DesktopSession {
public:
    DesktopSession();
    ~DesktopSession();
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    // A plain top-level window of this program, mapped and given the focus by the window manager.
    quint32 openPlainWindow(const char* title);

private:
    QProcess m_server;
    QProcess m_manager;
    bool m_ok = false;
    QString m_error;
    void* m_connection = nullptr;
};
