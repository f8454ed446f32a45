// The whole program as a user drives it: on a private X server with a window manager and a tray,
// the program starts with an empty data folder, its tray menu opens the program's browser, and
// the three hot keys save a page, fill it again and submit it; the same through the commands a
// desktop's own shortcut settings would bind, against a browser the user started.
#include "EncryptionSecrets.h"
#include "SettingsCodec.h"
#include "XvfbServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const QByteArray kLoginPage = R"(<!doctype html><html><head><title>Bramble test login</title></head><body>
<form id="f" method="post" action="/submit">
<input type="text" name="user" id="user" autofocus>
<input type="password" name="pass" id="pass">
<input type="submit" name="go" value="Go">
</form>
<script>
const f = document.getElementById('f');
// Reports may overtake each other on their way, and those of the copy before may come late: they
// name their copy of the page and count up.
const copy = COPY;
let reports = 0;
const post = (path, body) => fetch(path + '?' + copy + '.' + ++reports, {method: 'POST', body: body});
const report = () => post('/state', new URLSearchParams(new FormData(f)).toString());
f.addEventListener('input', report);
f.addEventListener('change', report);
// Tells the test that the page's scripts ran, and where the keyboard goes.
const focused = () => post('/focus', document.activeElement.id || '(none)');
addEventListener('load', focused);
addEventListener('focusin', focused);
</script></body></html>)";

// Serves the login page on 127.0.0.1 from its own thread (the test blocks in its waits) and
// records what the page reports and what it submits.
class PageServer : public QThread {
public:
    quint16 port() const { return m_port; }
    QByteArray state() const {
        QMutexLocker lock(&m_mutex);
        return m_state;
    }
    QByteArray submission() const {
        QMutexLocker lock(&m_mutex);
        return m_submission;
    }
    // How often the page was served, and the id of the element that has the focus in its last
    // copy ("" until that copy has loaded).
    int pagesServed() const {
        QMutexLocker lock(&m_mutex);
        return m_pagesServed;
    }
    QByteArray focused() const {
        QMutexLocker lock(&m_mutex);
        return m_focused;
    }
    bool startServing() {
        start();
        QElapsedTimer t;
        t.start();
        while (m_port == 0 && t.elapsed() < 5000)
            msleep(10);
        return m_port != 0;
    }
    void stop() {
        quit();
        wait();
    }

protected:
    void run() override {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            return;
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                auto* buffer = new QByteArray;
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                    delete buffer;
                    socket->deleteLater();
                });
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket, buffer] { serve(socket, buffer); });
            }
        });
        m_port = server.serverPort();
        exec();
    }

private:
    void serve(QTcpSocket* socket, QByteArray* buffer) {
        buffer->append(socket->readAll());
        const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = buffer->left(headerEnd);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer->size() < headerEnd + 4 + length)
            return;
        const QByteArray body = buffer->mid(headerEnd + 4, length);
        const QList<QByteArray> request = head.left(head.indexOf('\r')).split(' ');
        buffer->remove(0, headerEnd + 4 + length);
        const QByteArray method = request.value(0), target = request.value(1);
        const qsizetype query = target.indexOf('?');
        const QByteArray path = query < 0 ? target : target.left(query);
        const QList<QByteArray> numbers = query < 0 ? QList<QByteArray>() : target.mid(query + 1).split('.');
        const int copy = numbers.value(0).toInt(), report = numbers.value(1).toInt();
        QByteArray reply = "<!doctype html><title>Done</title>Thank you", type = "text/html";
        int status = 200;
        {
            QMutexLocker lock(&m_mutex);
            if (method == "GET" && path == "/login.html") {
                m_state.clear(); // a fresh page reports afresh
                m_focused.clear();
                m_stateReport = m_focusReport = 0;
                ++m_pagesServed;
                reply = QByteArray(kLoginPage).replace("COPY", QByteArray::number(m_pagesServed));
            } else if (method == "POST" && (path == "/focus" || path == "/state")) {
                const bool focus = path == "/focus";
                int& latest = focus ? m_focusReport : m_stateReport;
                if (copy == m_pagesServed && report > latest) {
                    latest = report;
                    (focus ? m_focused : m_state) = body;
                }
                reply = "ok";
                type = "text/plain";
            } else if (method == "POST" && path == "/submit") {
                m_submission = body;
            } else {
                status = 404;
                reply = "not found";
            }
        }
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " OK\r\nContent-Type: " + type +
                      "\r\nCache-Control: no-store\r\nContent-Length: " + QByteArray::number(reply.size()) +
                      "\r\nConnection: close\r\n\r\n" + reply);
        socket->disconnectFromHost();
    }

    mutable QMutex m_mutex;
    QByteArray m_state;
    QByteArray m_submission;
    QByteArray m_focused;
    int m_stateReport = 0, m_focusReport = 0;
    int m_pagesServed = 0;
    std::atomic<quint16> m_port{0};
};

// A browser the hot-key test runs in, as the program is told to start it.
struct BrowserUnderTest {
    const char* name;     // browser/program, and the test's suffix
    const char* program;  // on PATH
    const char* package;  // the Debian package that brings it
    const char* titleEnd; // what its window titles end with
    // A browser's first start in a new profile can take long on a loaded machine.
    int startMs;
};

void PrintTo(const BrowserUnderTest& browser, std::ostream* out) {
    *out << browser.name;
}

const BrowserUnderTest kChromium{"chromium", "chromium", "chromium", " - Chromium", 60000};
const BrowserUnderTest kFirefox{"firefox", "firefox-esr", "firefox-esr", " \u2014 Mozilla Firefox", 90000};

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override { setUpDesktop(nullptr); }

    // The test's desktop and data folder; browser is the one the program is to start, if any.
    void setUpDesktop(const BrowserUnderTest* browser) {
        QStringList tools{"xdotool", "openbox", "trayer"};
        if (browser)
            tools << browser->program;
        for (const QString& tool : tools)
            ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty())
                << tool.toStdString() << " is missing: install the Debian package "
                << (browser && tool == browser->program ? browser->package : tool.toStdString());
        QString error;
        ASSERT_TRUE(m_x.start(&error)) << error.toStdString();
        ASSERT_TRUE(m_x.startWindowManager(&error)) << error.toStdString();
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("DISPLAY", m_x.display());
        m_trayer.setProcessEnvironment(m_env);
        m_trayer.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                                  "--height", "24", "--SetDockType", "true"});
        ASSERT_TRUE(m_trayer.waitForStarted());
        ASSERT_TRUE(m_server.startServing());
        ASSERT_TRUE(m_home.isValid());
        for (const char* d : {"data", "config", "runtime"})
            QDir(m_home.path()).mkpath(d);
        QFile::setPermissions(m_home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Only the program's own browser: no endpoint, so that no other browser on this machine answers.
        QDir(m_home.path()).mkpath("data/bramblequill");
        QFile ini(m_home.filePath("data/bramblequill/bramblequill.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[browser]\nendpoints=\n");
        if (browser)
            ini.write(QByteArray("program=") + browser->name + "\n");
        ini.close();
        m_env.insert("HOME", m_home.path());
        m_env.insert("XDG_DATA_HOME", m_home.filePath("data"));
        m_env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        m_env.insert("XDG_RUNTIME_DIR", m_home.filePath("runtime"));
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        // An X11 session, even when the tests run inside a Wayland one.
        m_env.insert("XDG_SESSION_TYPE", "x11");
        m_env.remove("WAYLAND_DISPLAY");
        // The browser the program starts must show its window: the window table has to see it.
        m_env.remove("MOZ_HEADLESS");
    }

    void TearDown() override {
        for (QProcess* p : {&m_program, &m_browser, &m_trayer}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(2000);
            }
        }
        m_server.stop();
    }

    // xdotool against the test's display; its standard output.
    QByteArray xdo(const QStringList& arguments, int timeoutMs = 15000) {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start("xdotool", arguments);
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "xdotool " << arguments.join(' ').toStdString() << " timed out";
            return {};
        }
        return p.readAllStandardOutput().trimmed();
    }
    // Starts the program on the test desktop; its main window, or empty when none came.
    QByteArray startProgram() {
        m_program.setProcessEnvironment(m_env);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(BQ_PROGRAM, {});
        return m_program.waitForStarted() ? waitForWindow("^Bramble Quill$") : QByteArray();
    }

    // The first window whose title matches, waiting for it to appear.
    QByteArray waitForWindow(const QString& title, int timeoutMs = 20000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            const QByteArray ids = xdo({"search", "--onlyvisible", "--name", title});
            if (!ids.isEmpty())
                return ids.split('\n').first();
            QThread::msleep(200);
        }
        ADD_FAILURE() << "no window titled " << title.toStdString() << " after " << timeoutMs / 1000
                      << " s; the visible windows: " << visibleWindows().toStdString();
        screenshot("failure.png", {});
        return {};
    }
    // "title (id)" of every visible window, to say what was there instead.
    QString visibleWindows() {
        QStringList names;
        for (const QByteArray& id : xdo({"search", "--onlyvisible", "--name", "."}).split('\n'))
            if (!id.isEmpty())
                names << QString::fromUtf8(xdo({"getwindowname", id})) + " (" + QString::fromLatin1(id) + ")";
        return names.join(", ");
    }
    template <typename Check> bool waitFor(Check check, int timeoutMs = 15000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (check())
                return true;
            QThread::msleep(100);
        }
        return check();
    }
    // Brings the window to the front and waits until the window manager says it is active, asking
    // again now and then: a window that has just mapped may not take the focus at the first request.
    bool activate(const QByteArray& window, int timeoutMs = 60000) {
        QElapsedTimer asked;
        const bool active = waitFor(
            [&] {
                if (xdo({"getactivewindow"}) == window)
                    return true;
                if (!asked.isValid() || asked.elapsed() > 2000) {
                    xdo({"windowactivate", window});
                    asked.start();
                }
                return false;
            },
            timeoutMs);
        if (!active)
            ADD_FAILURE() << "the window " << window.data() << " (" << xdo({"getwindowname", window}).data()
                          << ") did not become active within " << timeoutMs / 1000
                          << " s; active: " << xdo({"getactivewindow"}).data();
        return active;
    }
    QJsonArray savedForms() {
        QProcess tool;
        tool.start(BQ_FORMS_TOOL, {"show", m_home.filePath("data/bramblequill/forms.dat")});
        tool.waitForFinished(10000);
        return QJsonDocument::fromJson(tool.readAllStandardOutput()).object().value("forms").toArray();
    }
    void screenshot(const QString& name, const QStringList& where) {
        const QString folder = qEnvironmentVariable("BQ_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QProcess grab;
        grab.setProcessEnvironment(m_env);
        grab.start(BQ_SCREENGRAB, QStringList{QDir(folder).filePath(name)} + where);
        grab.waitForFinished(10000);
    }

    // A browser that has only just shown its window may not take typing yet: the address is typed
    // again until the page is asked for.
    // typing: what is typed next must go to the page's first field, which the page gives the focus
    // on its first visit.
    bool openPage(const QByteArray& browserWindow, bool typing,
                  const QString& titleEnd = QStringLiteral(" - Chromium")) {
        const int served = m_server.pagesServed();
        QElapsedTimer t;
        t.start();
        bool asked = false;
        while (!asked && t.elapsed() < 60000) {
            if (!activate(browserWindow))
                return false;
            xdo({"key", "ctrl+l"});
            xdo({"type", "--delay", "15", QString("http://127.0.0.1:%1/login.html").arg(m_server.port())});
            xdo({"key", "Return"});
            asked = waitFor([&] { return m_server.pagesServed() > served; }, 10000);
        }
        if (!asked) {
            ADD_FAILURE() << "the browser never asked for the page; the window shows "
                          << xdo({"getwindowname", browserWindow}).data();
            screenshot("failure.png", {});
            return false;
        }
        if (!waitFor([&] { return !m_server.focused().isEmpty(); }, 60000)) {
            ADD_FAILURE() << "the page was served but never finished loading";
            return false;
        }
        if (typing && !waitFor([&] { return m_server.focused() == "user"; }, 60000)) {
            ADD_FAILURE() << "the keyboard does not go to the page's first field; focused: "
                          << m_server.focused().data();
            return false;
        }
        if (waitForWindow(QRegularExpression::escape("Bramble test login" + titleEnd) + "$", 60000).isEmpty())
            return false;
        return activate(browserWindow);
    }

    // A browser the user started with remote debugging, showing the login page, and the program's
    // settings pointed at it. Its window, or empty.
    QByteArray startOwnBrowser() {
        const QString profile = m_home.filePath("user-browser");
        QStringList arguments{
            "--remote-debugging-port=0",  "--user-data-dir=" + profile, "--no-first-run",
            "--no-default-browser-check", "--password-store=basic",     "--disable-background-networking",
            "--disable-component-update"};
        if (::geteuid() == 0)
            arguments << "--no-sandbox";
        arguments << QString("http://127.0.0.1:%1/login.html").arg(m_server.port());
        m_browser.setProcessEnvironment(m_env);
        m_browser.setStandardOutputFile(QProcess::nullDevice());
        m_browser.setStandardErrorFile(QProcess::nullDevice());
        m_browser.start("chromium", arguments);
        if (!m_browser.waitForStarted())
            return {};
        // The browser writes the port it chose into its profile.
        QByteArray port;
        waitFor(
            [&] {
                QFile file(profile + "/DevToolsActivePort");
                port = file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray();
                return !port.isEmpty();
            },
            40000);
        if (port.isEmpty()) {
            ADD_FAILURE() << "the browser wrote no DevToolsActivePort";
            return {};
        }
        QFile ini(m_home.filePath("data/bramblequill/bramblequill.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return {};
        ini.write("[browser]\nendpoints=127.0.0.1:" + port + "\n");
        ini.close();
        return waitForWindow("Bramble test login - Chromium", 40000);
    }
    // bramblequill with one command option, as a desktop shortcut starts it; its exit code.
    int runCommand(const QString& option) {
        QProcess command;
        command.setProcessEnvironment(m_env);
        command.setProcessChannelMode(QProcess::ForwardedChannels);
        command.start(BQ_PROGRAM, {option});
        if (!command.waitForFinished(30000)) {
            command.kill();
            command.waitForFinished();
            ADD_FAILURE() << "bramblequill " << option.toStdString() << " did not end";
            return -1;
        }
        return command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
    }
    // Names the form in the save dialog and waits until it is stored.
    void nameSavedForm(const QString& name) {
        const QByteArray dialog = waitForWindow("^New/Select Form$");
        ASSERT_FALSE(dialog.isEmpty());
        xdo({"windowactivate", "--sync", dialog});
        xdo({"type", "--delay", "15", name});
        xdo({"key", "Return"});
        ASSERT_TRUE(waitFor([&] { return !savedForms().isEmpty(); }));
    }

    XvfbServer m_x;
    QProcessEnvironment m_env;
    QProcess m_trayer;
    QProcess m_program;
    QProcess m_browser;
    PageServer m_server;
    QTemporaryDir m_home;
};

// The hot keys with each browser in front.
class EndToEndInBrowser : public EndToEnd, public ::testing::WithParamInterface<BrowserUnderTest> {
protected:
    void SetUp() override { setUpDesktop(&GetParam()); }

    QString titleEnd() const { return QString::fromUtf8(GetParam().titleEnd); }
    // The README's pictures show the program with Chromium.
    void readmePicture(const QString& name, const QStringList& where) {
        if (QByteArray(GetParam().name) == kChromium.name)
            screenshot(name, where);
    }

    // Opens the tray menu and picks "Open browser"; the browser's window, once it shows and is active.
    QByteArray openBrowserFromTheTray() {
        // The tray icon sits at the right end of the tray.
        const QByteArray trayer = xdo({"search", "--onlyvisible", "--class", "trayer"}).split('\n').value(0);
        EXPECT_FALSE(trayer.isEmpty()) << "the tray is not there";
        if (trayer.isEmpty())
            return {};
        int tx = 0, ty = 0, tw = 0, th = 0;
        for (const QByteArray& line : xdo({"getwindowgeometry", "--shell", trayer}).split('\n')) {
            if (line.startsWith("X="))
                tx = line.mid(2).toInt();
            if (line.startsWith("Y="))
                ty = line.mid(2).toInt();
            if (line.startsWith("WIDTH="))
                tw = line.mid(6).toInt();
            if (line.startsWith("HEIGHT="))
                th = line.mid(7).toInt();
        }
        QThread::msleep(1500); // the icon docks a moment after the program starts
        const int cursorY = ty + th / 2;
        xdo({"mousemove", QString::number(tx + tw - 12), QString::number(cursorY), "click", "3"});
        QThread::msleep(800);
        // The menu opens at the cursor, pushed left to fit the screen, whose right edge the tray
        // touches: "Open browser" is the third row, below the 25-pixel header and one 20-pixel item.
        xdo({"mousemove", QString::number(tx + tw - 60), QString::number(cursorY + 25 + 20 + 10)});
        QThread::msleep(400);
        readmePicture("tray-menu.png", {QString::number(qMax(0, tx + tw - 420)), "0", "420", "240"});
        xdo({"click", "1"});
        const QString ending = QRegularExpression::escape(titleEnd().mid(3)) + "$";
        const QByteArray browser = waitForWindow(ending, GetParam().startMs);
        if (browser.isEmpty() || !activate(browser) || !bidiListens())
            return {};
        return browser;
    }

    // A Firefox of the program's own names its WebDriver BiDi port in its profile; the port must take
    // connections. (Chromium is reached over a pipe, which has nothing to look at.)
    bool bidiListens() {
        if (QByteArray(GetParam().name) != "firefox")
            return true;
        quint16 port = 0;
        const bool listens = waitFor(
            [&] {
                QDirIterator files(m_home.filePath("data/bramblequill"), {"WebDriverBiDiServer.json"}, QDir::Files,
                                   QDirIterator::Subdirectories);
                if (!files.hasNext())
                    return false;
                QFile file(files.next());
                if (!file.open(QIODevice::ReadOnly))
                    return false;
                port = quint16(QJsonDocument::fromJson(file.readAll()).object().value("ws_port").toInt());
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, port);
                return port != 0 && socket.waitForConnected(2000);
            },
            60000);
        if (!listens)
            ADD_FAILURE() << "Firefox's WebDriver BiDi server does not listen (port " << port << ")";
        return listens;
    }

    // Types the page's address into the browser window and waits until the page has loaded, shows
    // its title in the window and has run its scripts.

    // Presses a hot key in the browser window until done() says it took effect. The program refuses
    // hot keys while a browser command runs, and a browser whose window already shows may still be
    // opening the program's session; a press that is refused is repeated, one that was taken is
    // never repeated before it had time to act, and a press while a command runs is refused again.
    bool pressHotKey(const QByteArray& browserWindow, const QString& keys, const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            if (!activate(browserWindow))
                return false;
            xdo({"key", keys});
            if (waitFor(done, 8000))
                return true;
        }
        return false;
    }

    // Clicks the empty part of the page, below its form.
    void clickIntoThePage(const QByteArray& browserWindow) {
        int width = 0, height = 0;
        for (const QByteArray& line : xdo({"getwindowgeometry", "--shell", browserWindow}).split('\n')) {
            if (line.startsWith("WIDTH="))
                width = line.mid(6).toInt();
            if (line.startsWith("HEIGHT="))
                height = line.mid(7).toInt();
        }
        xdo({"mousemove", "--window", browserWindow, QString::number(width / 2), QString::number(height * 2 / 3),
             "click", "1"});
    }
};

QString field(const QJsonObject& form, const QString& name) {
    for (const QJsonValue& f : form.value("fields").toArray())
        if (f.toObject().value("name").toString() == name)
            return f.toObject().value("value").toString();
    return "(missing)";
}

TEST_P(EndToEndInBrowser, SaveFillAndSubmitAPageWithTheHotKeys) {
    const QByteArray mainWindow = startProgram();
    ASSERT_FALSE(mainWindow.isEmpty());
    const QByteArray browser = openBrowserFromTheTray();
    ASSERT_FALSE(browser.isEmpty());

    // Open the page, type into it, save it with Ctrl+Alt+W and name it in the dialog.
    ASSERT_TRUE(openPage(browser, true, titleEnd()));
    xdo({"type", "--delay", "15", "alice"});
    xdo({"key", "Tab"});
    xdo({"type", "--delay", "15", "s3cret"});
    ASSERT_TRUE(waitFor([&] { return m_server.state() == "user=alice&pass=s3cret"; }, 30000))
        << "what the page has: " << m_server.state().data();
    const auto namingDialog = [&] { return xdo({"search", "--onlyvisible", "--name", "^New/Select Form$"}); };
    ASSERT_TRUE(pressHotKey(browser, "ctrl+alt+w", [&] { return !namingDialog().isEmpty(); }))
        << "Ctrl+Alt+W did not bring the naming dialog; the visible windows: " << visibleWindows().toStdString();
    const QByteArray dialog = namingDialog().split('\n').first();
    ASSERT_TRUE(activate(dialog));
    xdo({"type", "--delay", "15", "Test login"});
    xdo({"key", "Return"});
    ASSERT_TRUE(waitFor([&] { return !savedForms().isEmpty(); }, 30000)) << "no form was saved";
    const QJsonObject form = savedForms().first().toObject();
    EXPECT_EQ(form.value("name").toString(), "Test login");
    EXPECT_EQ(form.value("title").toString(), "Bramble test login");
    EXPECT_EQ(form.value("url").toString(), QString("http://127.0.0.1:%1/login.html").arg(m_server.port()));
    EXPECT_EQ(field(form, "user"), "alice");
    EXPECT_EQ(field(form, "pass"), "s3cret");
    EXPECT_EQ(field(form, "go"), "not selected");
    readmePicture("editor-page.png", {QString::fromLatin1(mainWindow)});

    // A fresh copy of the page is empty; Ctrl+Alt+F writes the saved values into it.
    ASSERT_TRUE(openPage(browser, false, titleEnd()));
    clickIntoThePage(browser); // the page, not the address bar, has the focus
    ASSERT_TRUE(m_server.state().isEmpty());
    EXPECT_TRUE(pressHotKey(browser, "ctrl+alt+f", [&] { return m_server.state() == "user=alice&pass=s3cret"; }))
        << "Ctrl+Alt+F: the page has " << m_server.state().data();
    EXPECT_TRUE(m_server.submission().isEmpty());

    // Ctrl+Alt+Z fills again and, after the submit delay, presses the page's submit button.
    EXPECT_TRUE(pressHotKey(browser, "ctrl+alt+z", [&] { return !m_server.submission().isEmpty(); }))
        << "Ctrl+Alt+Z submitted nothing";
    const QUrlQuery submitted(QString::fromUtf8(m_server.submission()));
    EXPECT_EQ(submitted.queryItemValue("user"), "alice");
    EXPECT_EQ(submitted.queryItemValue("pass"), "s3cret");
    EXPECT_EQ(submitted.queryItemValue("go"), "Go");
}

INSTANTIATE_TEST_SUITE_P(BrowserInFront, EndToEndInBrowser, ::testing::Values(kChromium, kFirefox),
                         [](const ::testing::TestParamInfo<BrowserUnderTest>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(EndToEnd, ClosingHidesInTheTrayAndASecondStartBringsTheWindowBack) {
    const QByteArray mainWindow = startProgram();
    ASSERT_FALSE(mainWindow.isEmpty());
    QThread::msleep(1500); // the tray icon docks: closing then hides rather than minimises

    xdo({"windowactivate", "--sync", mainWindow});
    xdo({"key", "alt+F4"});
    EXPECT_TRUE(waitFor([&] { return xdo({"search", "--onlyvisible", "--name", "^Bramble Quill$"}).isEmpty(); }));
    EXPECT_EQ(m_program.state(), QProcess::Running);

    QProcess second;
    second.setProcessEnvironment(m_env);
    second.start(BQ_PROGRAM, {});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(waitForWindow("^Bramble Quill$").isEmpty());
    EXPECT_EQ(m_program.state(), QProcess::Running);
}

TEST_F(EndToEnd, ASecondStartAsksTheProtectPasswordOnlyWhileTheWindowIsHidden) {
    AppSettings settings;
    settings.protectWithPassword = true;
    settings.protectPasswordHash = Sha256Hex("Guard");
    settings.windowShowState = 0; // hidden in the tray
    QFile file(m_home.filePath("data/bramblequill/settings.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(EncodeSettings(settings));
    file.close();

    m_program.setProcessEnvironment(m_env);
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(BQ_PROGRAM, {});
    ASSERT_TRUE(m_program.waitForStarted());
    // "Start at login" is on by default: the entry is written at start-up.
    const QString entry = m_home.filePath("config/autostart/Bramblequill.desktop");
    EXPECT_TRUE(waitFor([&] { return QFile::exists(entry); }));
    QThread::msleep(1500);
    EXPECT_TRUE(xdo({"search", "--onlyvisible", "--name", "^Bramble Quill$"}).isEmpty());

    auto secondStart = [&] {
        QProcess second;
        second.setProcessEnvironment(m_env);
        second.start(BQ_PROGRAM, {});
        EXPECT_TRUE(second.waitForFinished(15000));
        EXPECT_EQ(second.exitCode(), 0);
    };
    secondStart();
    const QByteArray dialog = waitForWindow("^Enter password$");
    ASSERT_FALSE(dialog.isEmpty());
    EXPECT_TRUE(xdo({"search", "--onlyvisible", "--name", "^Bramble Quill$"}).isEmpty());
    xdo({"windowactivate", "--sync", dialog});
    xdo({"type", "--delay", "20", "guard"});
    xdo({"key", "Return"});
    const QByteArray wrong = waitForWindow("^Error$");
    ASSERT_FALSE(wrong.isEmpty());
    xdo({"windowactivate", "--sync", wrong});
    xdo({"key", "Return"});
    EXPECT_TRUE(waitFor([&] { return xdo({"search", "--onlyvisible", "--name", "^Error$"}).isEmpty(); }));
    EXPECT_TRUE(xdo({"search", "--onlyvisible", "--name", "^Bramble Quill$"}).isEmpty());
    xdo({"windowactivate", "--sync", dialog});
    xdo({"type", "--delay", "20", "Guard"});
    xdo({"key", "Return"});
    EXPECT_FALSE(waitForWindow("^Bramble Quill$").isEmpty());

    // Visible now: a second start brings it forward without asking.
    secondStart();
    QThread::msleep(1500);
    EXPECT_TRUE(xdo({"search", "--onlyvisible", "--name", "^Enter password$"}).isEmpty());
    EXPECT_FALSE(xdo({"search", "--onlyvisible", "--name", "^Bramble Quill$"}).isEmpty());
}

TEST_F(EndToEnd, SaveFillAndSubmitAPageWithTheCommands) {
    const QByteArray browser = startOwnBrowser();
    ASSERT_FALSE(browser.isEmpty());
    ASSERT_FALSE(startProgram().isEmpty());

    // bramblequill --save-form from another process, while the browser has the focus.
    ASSERT_TRUE(openPage(browser, true));
    xdo({"type", "--delay", "15", "alice"});
    xdo({"key", "Tab"});
    xdo({"type", "--delay", "15", "s3cret"});
    ASSERT_TRUE(waitFor([&] { return m_server.state() == "user=alice&pass=s3cret"; })) << m_server.state().data();
    EXPECT_EQ(runCommand("--save-form"), 0);
    nameSavedForm("Command login");
    const QJsonObject form = savedForms().first().toObject();
    EXPECT_EQ(form.value("name").toString(), "Command login");
    EXPECT_EQ(field(form, "user"), "alice");
    EXPECT_EQ(field(form, "pass"), "s3cret");

    // --fill-form writes the values into a fresh copy of the page, --fill-and-submit submits it.
    ASSERT_TRUE(openPage(browser, false));
    xdo({"mousemove", "600", "500", "click", "1"});
    ASSERT_TRUE(m_server.state().isEmpty());
    EXPECT_EQ(runCommand("--fill-form"), 0);
    EXPECT_TRUE(waitFor([&] { return m_server.state() == "user=alice&pass=s3cret"; })) << m_server.state().data();
    EXPECT_TRUE(m_server.submission().isEmpty());
    EXPECT_EQ(runCommand("--fill-and-submit"), 0);
    EXPECT_TRUE(waitFor([&] { return !m_server.submission().isEmpty(); }));
    const QUrlQuery submitted(QString::fromUtf8(m_server.submission()));
    EXPECT_EQ(submitted.queryItemValue("user"), "alice");
    EXPECT_EQ(submitted.queryItemValue("pass"), "s3cret");

    // The running copy refuses what is none of its requests, and keeps running.
    QLocalSocket channel;
    channel.connectToServer(m_home.filePath(QString("runtime/Bramblequill-%1").arg(::getuid())));
    ASSERT_TRUE(channel.waitForConnected(5000));
    channel.write("run delete-forms\n");
    ASSERT_TRUE(waitFor([&] { return channel.canReadLine() || channel.waitForReadyRead(100); }));
    EXPECT_EQ(channel.readLine(), "refused\n");
    EXPECT_EQ(m_program.state(), QProcess::Running);
    EXPECT_EQ(savedForms().size(), 1);
}

TEST_F(EndToEnd, ACommandWithoutARunningCopyStartsTheProgramAndIsCarriedOut) {
    const QByteArray browser = startOwnBrowser();
    ASSERT_FALSE(browser.isEmpty());
    ASSERT_TRUE(openPage(browser, true));
    xdo({"type", "--delay", "15", "bob"});
    ASSERT_TRUE(waitFor([&] { return m_server.state() == "user=bob&pass="; })) << m_server.state().data();

    // The command is this copy's own start: it keeps running as the program.
    m_program.setProcessEnvironment(m_env);
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(BQ_PROGRAM, {"--save-form"});
    ASSERT_TRUE(m_program.waitForStarted());
    nameSavedForm("Started by a command");
    EXPECT_EQ(field(savedForms().first().toObject(), "user"), "bob");
    EXPECT_EQ(m_program.state(), QProcess::Running);
    EXPECT_FALSE(waitForWindow("^Bramble Quill$").isEmpty());
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
