/*
 * Finds a browser executable, picks a profile folder that no running browser holds, and starts the
 * browser as a child process that takes DevTools commands over two pipes. start() goes through
 * these steps in order and returns an object only once the browser has answered a first command; a
 * failed step leaves a message in the error text and returns null. close() asks the browser to
 * exit before it resorts to killing it, and the destructor takes the same path, so the process
 * does not outlive its object.
 */
#include "BrowserProcess.h"

#include "DevToolsConnection.h"
#include "PipeTransport.h"
#include "SessionKind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

// The profile folders of the program's browsers: one per running browser, since a browser
// refuses a profile another one holds (it hands the start over to that browser and exits).
bool profileInUse(const QString& folder) {
    // The lock is a symbolic link to "host-pid".
    char target[512];
    const QByteArray link = QFile::encodeName(folder + QStringLiteral("/SingletonLock"));
    // readlink() writes no terminating zero, so the text is cut by the returned length. A missing
    // lock gives -1, and the folder counts as free.
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    if (n <= 0) {
        return false;
    }
    const QByteArray name(target, qsizetype(n));
    bool ok = false;
    // The host name may itself contain dashes, so the pid starts after the last one:
    // "my-host-4242" gives 4242. Text that is no number clears ok, and the lock is ignored.
    const qint64 pid = name.mid(name.lastIndexOf('-') + 1).toLongLong(&ok);
    // Signal 0 delivers nothing and only tests for the process, so a lock left by a crashed
    // browser does not block its profile. Zero and negative pids are excluded because kill() would
    // take them for process groups.
    return ok && pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// Tries browser/profile, then browser/profile-2 up to browser/profile-99, and takes the first that
// is absent or not in use. With one browser running on browser/profile, n = 2 yields
// browser/profile-2. An empty result means failure, with the message in error.
QString chooseProfileFolder(const QString& dataFolder, QString* error) {
    QDir base(dataFolder);
    if (!base.mkpath(QStringLiteral("browser"))) {
        *error = QStringLiteral("Cannot create the browser profile folder in %1").arg(dataFolder);
        return {};
    }
    // A profile holds cookies and logins, so only the owner may enter the folder.
    QFile::setPermissions(base.filePath(QStringLiteral("browser")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (int n = 1; n < 100; ++n) {
        const QString name = n == 1 ? QStringLiteral("browser/profile") : QStringLiteral("browser/profile-%1").arg(n);
        const QString folder = base.filePath(name);
        if (QFileInfo::exists(folder) && profileInUse(folder)) {
            continue;
        }
        if (!base.mkpath(name)) {
            break;
        }
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return folder;
    }
    *error = QStringLiteral("Cannot create the browser profile folder in %1").arg(dataFolder);
    return {};
}

// Moves fd to the lowest free descriptor from 10 up and closes the old one, so the caller must go
// on with the returned number only.
int duplicateHigh(int fd) {
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return high;
}

} // namespace

QString BrowserProcess::findExecutable(const QString& configured) {
    if (!configured.isEmpty()) {
        // A slash marks a path, which is checked as it stands and made absolute; a bare name is
        // searched on PATH.
        if (configured.contains(QLatin1Char('/'))) {
            const QFileInfo file(configured);
            return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
        }
        return QStandardPaths::findExecutable(configured);
    }
    // The order is the preference: the first name found wins.
    for (const char* name : {"chromium", "google-chrome", "microsoft-edge"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) {
            return found;
        }
    }
    return {};
}

QStringList BrowserProcess::launchArguments(const BrowserLaunchOptions& options, const QString& profileFolder,
                                            const QProcessEnvironment& environment, bool asRoot) {
    QStringList arguments{
        QStringLiteral("--remote-debugging-pipe"),
        QStringLiteral("--user-data-dir=") + profileFolder,
        QStringLiteral("--no-first-run"),
        QStringLiteral("--no-default-browser-check"),
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-default-apps"),
        QStringLiteral("--password-store=basic"),
    };
    if (asRoot) {
        // The browser refuses to run as root with its sandbox.
        arguments << QStringLiteral("--no-sandbox");
    }
    if (options.headless) {
        arguments << QStringLiteral("--headless") << QStringLiteral("--disable-gpu");
    } else if (HasXWaylandBeside(environment)) {
        // A browser on Wayland itself would let no X11 grab through while it has the focus, and
        // its windows would be missing from the window table. Without XWayland (no DISPLAY) it
        // could not start at all on X11, so it stays on Wayland then.
        arguments << QStringLiteral("--ozone-platform=x11");
    }
    arguments << options.extraArguments;
    arguments << (options.url.isEmpty() ? QStringLiteral("about:blank") : options.url);
    return arguments;
}

std::unique_ptr<BrowserProcess> BrowserProcess::start(const BrowserLaunchOptions& options, QString* error) {
    // Lets every later step write its message without checking for null.
    QString ignored;
    if (!error) {
        error = &ignored;
    }
    const QString executable = findExecutable(options.executable);
    if (executable.isEmpty()) {
        *error = options.executable.isEmpty()
                     ? QStringLiteral("No browser found: none of chromium, google-chrome or microsoft-edge is on PATH. "
                                      "Install one, or name it in browser/executable in bramblequill.ini.")
                     : QStringLiteral("The browser %1 named in browser/executable in bramblequill.ini cannot be "
                                      "started: no such program.")
                           .arg(options.executable);
        return nullptr;
    }
    std::unique_ptr<BrowserProcess> browser(new BrowserProcess);
    browser->m_profileFolder = chooseProfileFolder(options.dataFolder, error);
    if (browser->m_profileFolder.isEmpty()) {
        return nullptr;
    }

    // Pipe "commands" is read by the browser on its descriptor 3, pipe "replies" written on its 4.
    int commands[2];
    int replies[2];
    // Close-on-exec keeps these ends out of other programs started meanwhile; a stray copy of a
    // write end would hide the end of the pipe from its reader.
    if (pipe2(commands, O_CLOEXEC) != 0) {
        *error = QStringLiteral("Cannot create a pipe to the browser");
        return nullptr;
    }
    if (pipe2(replies, O_CLOEXEC) != 0) {
        ::close(commands[0]);
        ::close(commands[1]);
        *error = QStringLiteral("Cannot create a pipe to the browser");
        return nullptr;
    }
    // Above 4, so that moving them onto 3 and 4 in the child cannot overwrite one with the other.
    const int childRead = duplicateHigh(commands[0]);
    const int parentWrite = duplicateHigh(commands[1]);
    const int parentRead = duplicateHigh(replies[0]);
    const int childWrite = duplicateHigh(replies[1]);

    const QStringList arguments =
        launchArguments(options, browser->m_profileFolder, QProcessEnvironment::systemEnvironment(), geteuid() == 0);

    QProcess& process = browser->m_process;
    process.setProgram(executable);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child between fork and exec, so it may make only async-signal-safe calls such as
    // dup2(). The copies on 3 and 4 do not inherit close-on-exec and so survive into the browser,
    // while the high originals close.
    process.setChildProcessModifier([childRead, childWrite] {
        dup2(childRead, 3);
        dup2(childWrite, 4);
    });
    // Once the child has its copies, the parent gives up its own. If it kept childWrite,
    // parentRead would never report the end of the pipe when the browser exits.
    process.start();
    ::close(childRead);
    ::close(childWrite);
    if (!process.waitForStarted(10000)) {
        ::close(parentRead);
        ::close(parentWrite);
        *error = QStringLiteral("Cannot start the browser %1: %2").arg(executable, process.errorString());
        return nullptr;
    }
    browser->m_connection =
        std::make_shared<DevToolsConnection>(std::make_unique<PipeTransport>(parentWrite, parentRead));
    // A started process only means that the program was executed; the answer shows that the
    // browser really serves the pipe.
    const auto version = browser->m_connection->call(QStringLiteral("Browser.getVersion"), {}, {}, 30000);
    if (!version.ok) {
        *error = QStringLiteral("The browser %1 did not answer: %2").arg(executable, version.error);
        browser->close();
        return nullptr;
    }
    return browser;
}

void BrowserProcess::close() {
    // There is no connection yet when start() failed before making one.
    if (m_connection && m_connection->isOpen()) {
        m_connection->call(QStringLiteral("Browser.close"), {}, {}, 3000);
        m_connection->close();
    }
    if (m_process.state() != QProcess::NotRunning) {
        // The wait gives the browser 5 seconds to shut down by itself; after the kill, up to 3
        // more let the process be reaped.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

BrowserProcess::~BrowserProcess() {
    close();
}
