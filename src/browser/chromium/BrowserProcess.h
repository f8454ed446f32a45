#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>

class DevToolsConnection;

// How the program starts a browser of its own.
struct BrowserLaunchOptions {
    QString executable; // the configured browser; empty: the first of chromium, google-chrome, microsoft-edge on PATH
    QString dataFolder; // the program's data folder; the profile lives below it
    bool headless = false;
    QString url; // the first page; empty: a blank tab
    QStringList extraArguments;
};

// A browser process the program started, driven over --remote-debugging-pipe. Closing it (or
// destroying this object) ends the process.
class BrowserProcess {
public:
    ~BrowserProcess();

    // Starts the browser and waits until it answers; null with a message on failure.
    static std::unique_ptr<BrowserProcess> start(const BrowserLaunchOptions& options, QString* error);

    // The browser named by the setting, or the first one found on PATH; empty when none is found.
    static QString findExecutable(const QString& configured);

    // The command line of a browser started with options in profileFolder, in the given environment.
    // Under a Wayland session a browser with a window runs on XWayland, where the X11 hot keys and
    // the window table see it.
    static QStringList launchArguments(const BrowserLaunchOptions& options, const QString& profileFolder,
                                       const QProcessEnvironment& environment, bool asRoot);

    std::shared_ptr<DevToolsConnection> connection() const { return m_connection; }
    qint64 pid() const { return m_process.processId(); }
    QString profileFolder() const { return m_profileFolder; }

    // Asks the browser to close, and ends the process when it does not within a few seconds.
    void close();

private:
    BrowserProcess() = default;

    QProcess m_process;
    std::shared_ptr<DevToolsConnection> m_connection;
    QString m_profileFolder;
};
