/*
 * Runs the real browsers and test servers that the live tests share. A test asks for its backend,
 * which starts the browser on first use and again when its connection is lost; pages are then
 * registered on the first server and opened in new tabs. Calls that differ between the browsers
 * pick the protocol by casting the tab to its concrete type, DevTools for Chromium and WebDriver
 * BiDi for Firefox. Waiting spins a Qt event loop, so an application object must exist. Shutdown
 * closes the browsers before their data folders are removed.
 */
#include "LiveBackend.h"

#include "BidiConnection.h"
#include "BrowserProcess.h"
#include "ChromiumBrowser.h"
#include "ChromiumTab.h"
#include "DevToolsConnection.h"
#include "FirefoxBrowser.h"
#include "FirefoxProcess.h"
#include "FirefoxTab.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QJsonObject>
#include <QTcpServer>
#include <QTimer>
#include <array>
#include <signal.h>

namespace {

// The second server answers with the pages of the first, so a page registered once can be framed
// from either origin.
struct Servers {
    TestHttpServer a;
    TestHttpServer b;
    Servers() { b.sharePagesWith(&a); }
};

// Created on first use and never deleted, so no server destructor runs during static destruction,
// when the application object is gone.
Servers& servers() {
    static Servers* s = new Servers;
    return *s;
}

// Indexed by the Backend value, Chromium 0 and Firefox 1, so a new backend needs a larger array. A
// slot is null until a test asks for it.
std::array<LiveBackend*, 2> g_backends{};

} // namespace

// Each early return leaves m_listening false and the reason in m_said, which the tests print.
FirefoxElsewhere::FirefoxElsewhere(const QByteArray& url) {
    {
        QTcpServer probe; // a port free a moment ago
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            m_said = "no free port";
            return;
        }
        // Read while the probe still listens; the end of the block then closes the probe, so that
        // Firefox can bind the same port.
        m_port = probe.serverPort();
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MOZ_HEADLESS"), QStringLiteral("1"));
    m_process.setProcessEnvironment(environment);
    // Only standard output is dropped. Standard error must stay readable, as the wait below looks
    // there for the listening message.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("firefox-esr"),
                    {QStringLiteral("--headless"), QStringLiteral("--no-remote"), QStringLiteral("--profile"),
                     m_profile.path(), QStringLiteral("--remote-debugging-port"), QString::number(m_port),
                     QString::fromUtf8(url)});
    if (!m_process.waitForStarted()) {
        m_said = m_process.errorString().toUtf8();
        return;
    }
    m_listening = LiveBackend::waitUntil(
        [&] {
            // Output is appended, not replaced, so a message split over two reads is still found,
            // and after a timeout the whole text is there to explain it.
            m_said += m_process.readAllStandardError();
            return m_said.contains("WebDriver BiDi listening on");
        },
        60000);
}

// Waits for the process to end before the members go, so the profile folder is not removed under a
// running Firefox.
FirefoxElsewhere::~FirefoxElsewhere() {
    m_process.kill();
    m_process.waitForFinished();
}

// Becomes the suffix of the test names, where googletest accepts only letters, digits and
// underscores.
std::string backendName(Backend backend) {
    return backend == Backend::Chromium ? "Chromium" : "Firefox";
}

LiveBackend& LiveBackend::of(Backend backend) {
    // A reference to the pointer, so that the assignment below fills the array itself.
    LiveBackend*& slot = g_backends[int(backend)];
    if (!slot) {
        slot = new LiveBackend(backend);
    }
    // Checked on each call: a killed browser is replaced here, and a failed start is tried again.
    // When that fails too, the backend is still returned, with ok() false and the reason in
    // error().
    if (!slot->m_browser || !slot->m_browser->isConnected()) {
        slot->start();
    }
    return *slot;
}

// Closing comes before the delete, which removes the data folder the browser runs on. The slots
// end up null, so a later of() would start afresh.
void LiveBackend::shutdown() {
    for (LiveBackend*& backend : g_backends) {
        if (backend && backend->m_browser) {
            if (auto chromium = std::dynamic_pointer_cast<ChromiumBrowser>(backend->m_browser)) {
                chromium->close();
            } else if (auto firefox = std::dynamic_pointer_cast<FirefoxBrowser>(backend->m_browser)) {
                firefox->close();
            }
        }
        delete backend;
        backend = nullptr;
    }
}

LiveBackend::LiveBackend(Backend backend) : m_backend(backend) {}

void LiveBackend::start() {
    // The old browser is let go first, since the new one starts on the same data folder. If the
    // start fails, m_browser stays null and m_error holds the reason.
    m_browser.reset();
    m_error.clear();
    if (m_backend == Backend::Chromium) {
        BrowserLaunchOptions options;
        options.executable = QStringLiteral("chromium");
        options.dataFolder = m_data.path();
        options.headless = true;
        auto process = BrowserProcess::start(options, &m_error);
        if (process) {
            // Fetched before the call below, because the order in which arguments are evaluated is
            // unspecified and the process could already be moved from.
            auto connection = process->connection();
            m_browser = ChromiumBrowser::create(connection, std::move(process), &m_error);
        }
    } else {
        FirefoxLaunchOptions options;
        options.executable = QStringLiteral("firefox-esr");
        options.dataFolder = m_data.path();
        options.headless = true;
        auto process = FirefoxProcess::start(options, &m_error);
        if (process) {
            auto connection = process->connection();
            m_browser = FirefoxBrowser::create(connection, std::move(process), &m_error);
        }
    }
}

TestHttpServer& LiveBackend::a() {
    return servers().a;
}
TestHttpServer& LiveBackend::b() {
    return servers().b;
}
QByteArray LiveBackend::originA() {
    return "http://127.0.0.1:" + QByteArray::number(a().port());
}
QByteArray LiveBackend::originB() {
    return "http://127.0.0.1:" + QByteArray::number(b().port());
}
QByteArray LiveBackend::originL() {
    return "http://localhost:" + QByteArray::number(a().port());
}

QByteArray LiveBackend::page(const QByteArray& path, const QByteArray& html) {
    QByteArray text = html;
    text.replace("{A}", originA()).replace("{B}", originB()).replace("{L}", originL());
    a().setPage(path, text);
    return originA() + path;
}

// A nested event loop instead of a sleep, so sockets, timers and processes of this thread go on
// being served. Their handlers can therefore run in the middle of a wait.
void LiveBackend::waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TabPtr LiveBackend::open(const QByteArray& url) {
    if (!m_browser) {
        return nullptr;
    }
    TabPtr tab = m_browser->openTab("about:blank", false);
    if (!tab || !tab->navigate(url)) {
        return nullptr;
    }
    // The result is not looked at: a page still busy after 20 s is returned too, so null means
    // only that there was no browser, tab or navigation.
    waitUntil([&] { return !tab->isBusy(); }, 20000);
    return tab;
}

// A null tab matches neither cast, and nothing is sent.
void LiveBackend::close(const TabPtr& tab) {
    if (auto chromium = std::dynamic_pointer_cast<ChromiumTab>(tab)) {
        chromium->connection()->call(QStringLiteral("Target.closeTarget"),
                                     {{QStringLiteral("targetId"), chromium->targetId()}});
    } else if (auto firefox = std::dynamic_pointer_cast<FirefoxTab>(tab)) {
        firefox->connection()->call(QStringLiteral("browsingContext.close"),
                                    {{QStringLiteral("context"), firefox->context()}});
    }
}

void LiveBackend::kill() {
    // The pid must be positive, since kill() with 0 or a negative number signals whole process
    // groups. m_browser is kept; of() replaces it once it reports the lost connection.
    if (m_browser && m_browser->pid() > 0) {
        ::kill(pid_t(m_browser->pid()), SIGKILL);
    }
}

QByteArray LiveBackend::pageValue(const TabPtr& tab, const QString& expression, bool inFirstFrame) {
    // The text goes inside a call, so it must be one expression and not statements. 1 + 1 answers
    // 2, a string comes back in its quotes, and undefined gives an empty answer.
    const QString source = QStringLiteral("JSON.stringify(%1)").arg(expression);
    if (auto firefox = std::dynamic_pointer_cast<FirefoxTab>(tab)) {
        firefox->document(); // reads the frame tree
        QString context = firefox->context();
        if (inFirstFrame) {
            const QList<QString> frames = firefox->frameChildren(context);
            if (frames.isEmpty()) {
                return {};
            }
            context = frames.first();
        }
        // The target names no sandbox, so the script runs in the page's own world and sees the
        // page's variables.
        const auto reply =
            firefox->connection()->call(QStringLiteral("script.evaluate"),
                                        {{QStringLiteral("expression"), source},
                                         {QStringLiteral("target"), QJsonObject{{QStringLiteral("context"), context}}},
                                         {QStringLiteral("awaitPromise"), false}});
        return reply.result.value(QStringLiteral("result"))
            .toObject()
            .value(QStringLiteral("value"))
            .toString()
            .toUtf8();
    }
    auto chromium = std::dynamic_pointer_cast<ChromiumTab>(tab);
    if (!chromium) {
        return {};
    }
    auto c = chromium->connection();
    QString session;
    bool attachedHere = false;
    if (inFirstFrame) {
        chromium->document(); // reads the frame tree
        const ChromiumTab::Frame* top = chromium->frame(chromium->targetId());
        const ChromiumTab::Frame* frame =
            top && !top->children.isEmpty() ? chromium->frame(top->children.first()) : nullptr;
        session = frame ? frame->sessionId : QString();
    } else {
        // The top document is read through a session made for this one call; flatten lets its
        // messages travel over the same connection, marked with the session id.
        const auto attached =
            c->call(QStringLiteral("Target.attachToTarget"),
                    {{QStringLiteral("targetId"), chromium->targetId()}, {QStringLiteral("flatten"), true}});
        session = attached.result.value(QStringLiteral("sessionId")).toString();
        attachedHere = true;
    }
    const auto reply =
        c->call(QStringLiteral("Runtime.evaluate"),
                {{QStringLiteral("expression"), source}, {QStringLiteral("returnByValue"), true}}, session);
    // Only the session attached above is ended. A frame's session belongs to the tab, which still
    // needs it.
    if (attachedHere) {
        c->call(QStringLiteral("Target.detachFromTarget"), {{QStringLiteral("sessionId"), session}});
    }
    return reply.result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toString().toUtf8();
}

// The browser refuses the command when no dialog is open, which gives false, so a test can call
// this repeatedly until one appears.
bool LiveBackend::answerDialog(const TabPtr& tab) {
    if (auto firefox = std::dynamic_pointer_cast<FirefoxTab>(tab)) {
        return firefox->connection()
            ->call(QStringLiteral("browsingContext.handleUserPrompt"),
                   {{QStringLiteral("context"), firefox->context()}, {QStringLiteral("accept"), true}})
            .ok;
    }
    auto chromium = std::dynamic_pointer_cast<ChromiumTab>(tab);
    return chromium && chromium->connection()
                           ->call(QStringLiteral("Page.handleJavaScriptDialog"), {{QStringLiteral("accept"), true}},
                                  chromium->sessionId(), 2000)
                           .ok;
}
