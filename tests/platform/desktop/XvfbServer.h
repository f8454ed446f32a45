#pragma once

#include <QProcess>
#include <QString>
#include <memory>

// Starts Xvfb on a free display number (chosen by the server itself through -displayfd), and
// optionally openbox on it, for one test program. Stops both when destroyed.
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();

    // False (with a message naming the package) when Xvfb is missing or does not come up.
    bool start(QString* error, const QString& size = QStringLiteral("1280x900x24"));
    bool startWindowManager(QString* error);
    QString display() const { return m_display; }

    // Runs a program against this display and waits for it; its exit code, or -1.
    int run(const QString& program, const QStringList& arguments, int timeoutMs = 10000) const;

private:
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    QString m_display;
};
