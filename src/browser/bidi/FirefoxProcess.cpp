/*
 * Launches a Firefox with a private profile and a preselected loopback port, reads the announced
 * WebSocket address from its standard error, and opens a WebDriver BiDi connection to it. The
 * steps of starting depend on their order: the profile and port go into the command line, and the
 * announced address is accepted only if it carries that same port. The half-built object already
 * owns the process, so a failure at a later step ends the browser through the destructor. Shutdown
 * goes from a protocol request to signals of rising force.
 */
#include "FirefoxProcess.h"

#include "BidiConnection.h"
#include "FileIo.h"
#include "LoopbackSocket.h"
#include "SessionKind.h"
#include "WebSocketTransport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Firefox on a loaded machine takes seconds to open its first window.
constexpr int kStartTimeoutMs = 60000;

// What a clean automated profile needs: no first-run or what's-new pages, no default-browser
// question, no updates, no telemetry or studies, no restored session, no warnings on closing, and
// the remote agent speaking WebDriver BiDi only.
const char* const kUserPrefs = R"(user_pref("remote.active-protocols", 1);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.page", 0);
user_pref("browser.startup.homepage", "about:blank");
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("startup.homepage_welcome_url", "");
user_pref("startup.homepage_welcome_url.additional", "");
user_pref("startup.homepage_override_url", "");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.newtabpage.enabled", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("browser.warnOnQuit", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("browser.sessionstore.max_resumed_crashes", 0);
user_pref("toolkit.startup.max_resumed_crashes", -1);
user_pref("app.update.auto", false);
user_pref("app.update.enabled", false);
user_pref("app.update.disabledForTesting", true);
user_pref("app.normandy.enabled", false);
user_pref("app.shield.optoutstudies.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.enabled", false);
user_pref("toolkit.telemetry.unified", false);
user_pref("toolkit.telemetry.archive.enabled", false);
user_pref("browser.discovery.enabled", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
)";

// The execute bit is what lets the owner enter the folder; group and others get nothing.
constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Firefox refuses a profile another Firefox holds; its lock is a symbolic link to "address:+pid".
bool profileInUse(const QString& folder) {
    char target[512];
    const QByteArray link = QFile::encodeName(folder + QStringLiteral("/lock"));
    // readlink adds no terminating zero, so the byte array below is built from the returned
    // length. A missing lock, or one that is no link, gives -1 and counts as not in use.
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    if (n <= 0) {
        return false;
    }
    const QByteArray name(target, qsizetype(n));
    bool ok = false;
    const qint64 pid = name.mid(name.lastIndexOf('+') + 1).toLongLong(&ok);
    // Signal 0 delivers nothing and only tests that the process exists, so a lock left by a
    // crashed Firefox does not block its profile. The pid > 0 test matters because kill with 0
    // addresses the caller's own process group and would succeed.
    return ok && pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// Takes the lowest-numbered folder that no running Firefox holds: firefox-profile, then
// firefox-profile-2, up to firefox-profile-99. A folder that has become free is thus used again
// with what it holds. Only a profile in use leads on to the next number; a failure to create or
// write one ends the search with an error.
QString chooseProfileFolder(const QString& dataFolder, QString* error) {
    QDir base(dataFolder);
    for (int n = 1; n < 100; ++n) {
        const QString name = n == 1 ? QStringLiteral("firefox-profile") : QStringLiteral("firefox-profile-%1").arg(n);
        const QString folder = base.filePath(name);
        if (QFileInfo::exists(folder) && profileInUse(folder)) {
            continue;
        }
        if (!base.mkpath(name) || !QFile::setPermissions(folder, kOwnerOnly)) {
            break;
        }
        int errorCode = 0;
        // Firefox applies user.js over the saved preferences at each start, so writing it every
        // time also resets settings changed in a reused profile.
        if (!WriteFileAtomically(folder + QStringLiteral("/user.js"), QByteArray(kUserPrefs), &errorCode)) {
            break;
        }
        return folder;
    }
    *error = QStringLiteral("Cannot create the Firefox profile folder in %1").arg(dataFolder);
    return {};
}

} // namespace

QString FirefoxProcess::findExecutable(const QString& configured) {
    if (!configured.isEmpty()) {
        // With a slash the setting is a path, and a relative one is resolved against the current
        // directory. Without one it is looked up on PATH. A configured browser that is missing
        // gives an empty result and never falls back to the default names.
        if (configured.contains(QLatin1Char('/'))) {
            const QFileInfo file(configured);
            return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
        }
        return QStandardPaths::findExecutable(configured);
    }
    for (const char* name : {"firefox-esr", "firefox"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) {
            return found;
        }
    }
    return {};
}

std::unique_ptr<FirefoxProcess> FirefoxProcess::start(const FirefoxLaunchOptions& options, QString* error) {
    const QString executable = findExecutable(options.executable);
    if (executable.isEmpty()) {
        *error = options.executable.isEmpty() ? QStringLiteral("No Firefox was found (firefox-esr or firefox)")
                                              : QStringLiteral("The browser %1 was not found").arg(options.executable);
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<FirefoxProcess> browser(new FirefoxProcess);
    browser->m_profileFolder = chooseProfileFolder(options.dataFolder, error);
    if (browser->m_profileFolder.isEmpty()) {
        return nullptr;
    }
    const quint16 port = LoopbackSocket::FreePort();
    if (port == 0) {
        *error = QStringLiteral("No free loopback port for Firefox");
        return nullptr;
    }
    // --no-remote keeps this start from being handed over to a Firefox that is already running,
    // which would leave our process without a port of its own.
    QStringList arguments{QStringLiteral("--no-remote"), QStringLiteral("--profile"), browser->m_profileFolder,
                          QStringLiteral("--remote-debugging-port"), QString::number(port)};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
    if (options.headless) {
        arguments.append(QStringLiteral("--headless"));
        environment.insert(QStringLiteral("MOZ_HEADLESS"), QStringLiteral("1"));
    } else if (HasXWaylandBeside(environment)) {
        // As for the program's own Chromium: on XWayland its windows are in the window table and
        // the X11 grabs reach the program while it has the focus.
        environment.insert(QStringLiteral("MOZ_ENABLE_WAYLAND"), QStringLiteral("0"));
    }
    arguments.append(options.url.isEmpty() ? QStringLiteral("about:blank") : options.url);

    QProcess& process = browser->m_process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    // The Firefox goes with the program even when the program is killed or crashes, as a Chromium
    // does when its pipe closes: a headless one would otherwise stay unseen, its profile locked.
    const pid_t program = ::getpid();
    // Runs in the child between fork and exec, so it may only make calls that are allowed there.
    // The parent's pid is captured beforehand: had the parent died before prctl, no death signal
    // would ever come, and getppid would then name another process.
    process.setChildProcessModifier([program] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != program) { // the program went before the line above
            ::_exit(1);
        }
    });
    process.start(executable, arguments);
    if (!process.waitForStarted(kStartTimeoutMs)) {
        *error = QStringLiteral("Cannot start %1: %2").arg(executable, process.errorString());
        return nullptr;
    }

    // The socket's address, as Firefox announces it on standard error once it listens.
    static const QRegularExpression listening(QStringLiteral("WebDriver BiDi listening on (ws://[^\\s]+)"));
    QByteArray said;
    QUrl socketUrl;
    // One deadline covers both the wait for the announcement and the opening of the socket; it
    // starts only after the process is running.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!socketUrl.isValid() && !deadline.hasExpired() && process.state() == QProcess::Running) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::readyReadStandardError, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // At least 1 ms, as the deadline can run out between the loop's test and this line.
        timer.start(int(qMax<qint64>(1, deadline.remainingTime())));
        loop.exec();
        said += process.readAllStandardError();
        const auto match = listening.match(QString::fromUtf8(said));
        if (match.hasMatch()) {
            const QUrl announced(match.captured(1));
            // Only the port we chose on the loopback address is trusted.
            if (announced.host() == QLatin1String("127.0.0.1") && announced.port() == port) {
                socketUrl = announced;
            }
        }
        // Beyond 1 MiB only the last 4096 bytes stay, which bounds the memory while keeping an
        // announcement that has only partly arrived.
        if (said.size() > 1 << 20) {
            said = said.right(4096);
        }
    }
    if (!socketUrl.isValid()) {
        *error = process.state() == QProcess::Running
                     ? QStringLiteral("Firefox did not open its WebDriver BiDi port in time")
                     : QStringLiteral("Firefox ended before it could be reached");
        return nullptr;
    }
    // From here on nobody reads what Firefox says.
    process.setReadChannel(QProcess::StandardError);
    // Standard error is still piped, so without this QProcess would buffer the output for as long
    // as the browser runs. The captured pointer stays valid because the process is also the
    // connection's context object.
    QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                     [p = &process] { p->readAllStandardError(); });

    socketUrl.setPath(QStringLiteral("/session"));
    auto transport = std::make_unique<WebSocketTransport>();
    QString why;
    // Gets what is left of the deadline but at least a second: after 59.5 s of waiting, 1000 ms
    // rather than 500.
    if (!transport->open(socketUrl, int(qMax<qint64>(1000, deadline.remainingTime())), &why)) {
        *error = QStringLiteral("Cannot reach Firefox's WebDriver BiDi socket: %1").arg(why);
        return nullptr;
    }
    browser->m_connection = std::make_shared<BidiConnection>(std::move(transport));
    browser->m_port = port;
    return browser;
}

void FirefoxProcess::close() {
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    // There is no connection when start() failed before the socket was open; the process then gets
    // no protocol request and is only waited for and signalled.
    if (m_connection && m_connection->isOpen()) {
        m_connection->call(QStringLiteral("browser.close"), {}, 3000);
    }
    // Waits up to 5 s for a voluntary exit, 3 s after terminate and 3 s after kill, so a stuck
    // browser can block the caller for some 11 s beyond the request.
    if (!m_process.waitForFinished(5000)) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

FirefoxProcess::~FirefoxProcess() {
    // Must run before the members go, as QProcess's own destructor would kill a running Firefox
    // without letting it close in order.
    close();
}
