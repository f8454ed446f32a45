#pragma once

#include <QProcess>
#include <QString>
#include <memory>

class BidiConnection;

// How the program starts a Firefox of its own.
struct FirefoxLaunchOptions {
    QString executable; // the configured browser; empty: firefox-esr or firefox on PATH
    QString dataFolder; // the program's data folder; the profile lives below it
    bool headless = false;
    QString url; // the first page; empty: a blank tab
};

// A Firefox process the program started, driven over WebDriver BiDi on a loopback port. Closing it
// (or destroying this object) ends the process.
class FirefoxProcess {
public:
    ~FirefoxProcess();

    // Starts Firefox and waits until its BiDi socket is open; null with a message on failure.
    static std::unique_ptr<FirefoxProcess> start(const FirefoxLaunchOptions& options, QString* error);

    // The browser named by the setting, or the first Firefox found on PATH; empty when none is found.
    static QString findExecutable(const QString& configured);

    std::shared_ptr<BidiConnection> connection() const { return m_connection; }
    qint64 pid() const { return m_process.processId(); }
    // The loopback port of its BiDi socket, where another client may open a session of its own.
    quint16 port() const { return m_port; }
    QString profileFolder() const { return m_profileFolder; }

    // Ends the process: it is asked to close first, and killed when it does not within a few seconds.
    void close();

private:
    FirefoxProcess() = default;

    QProcess m_process;
    std::shared_ptr<BidiConnection> m_connection;
    QString m_profileFolder;
    quint16 m_port = 0;
};
