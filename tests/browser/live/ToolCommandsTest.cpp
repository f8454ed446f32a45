// The tool's capture and fill commands, run as the user runs them, on a browser they start.
#include "LiveBackend.h"
#include "ScriptedReporter.h"
#include "Storage.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool crashed = false; // ended by a signal
};

// Runs the tool while this program's event loop keeps serving the test pages; with readerGoes, its
// output goes to a pipe nobody reads any more, as after "| head" has had its lines.
ToolRun runTool(const QStringList& arguments, const QString& dataHome, bool readerGoes = false) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.remove(QStringLiteral("DISPLAY"));
    tool.setProcessEnvironment(env);
    QEventLoop loop;
    QObject::connect(&tool, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    int gone[2] = {-1, -1};
    if (readerGoes && ::pipe(gone) == 0) {
        ::close(gone[0]);
        tool.setChildProcessModifier([&gone] { ::dup2(gone[1], STDOUT_FILENO); });
    }
    tool.start(QStringLiteral(BQ_TOOL_PATH), arguments);
    if (gone[1] >= 0) {
        ::close(gone[1]);
    }
    loop.exec();
    ToolRun run;
    run.exitCode = tool.state() == QProcess::NotRunning ? tool.exitCode() : -1;
    run.out = tool.readAllStandardOutput();
    run.err = tool.readAllStandardError();
    return run;
}

// Runs the tool with its protocol traced and sends it a signal (SIGINT, as Ctrl+C does, unless told
// otherwise) once its trace shows midway.
ToolRun interruptTool(const QStringList& arguments, const QString& dataHome, const QByteArray& midway,
                      int signal = SIGINT) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("BQ_BIDI_TRACE"), QStringLiteral("1"));
    env.insert(QStringLiteral("BQ_DEVTOOLS_TRACE"), QStringLiteral("1"));
    env.remove(QStringLiteral("DISPLAY"));
    tool.setProcessEnvironment(env);
    ToolRun run;
    QEventLoop loop;
    QObject::connect(&tool, &QProcess::readyReadStandardError, [&] {
        const bool before = run.err.contains(midway);
        run.err += tool.readAllStandardError();
        if (!before && run.err.contains(midway)) {
            ::kill(pid_t(tool.processId()), signal);
        }
    });
    QObject::connect(&tool, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    tool.start(QStringLiteral(BQ_TOOL_PATH), arguments);
    loop.exec();
    run.crashed = tool.state() == QProcess::NotRunning && tool.exitStatus() == QProcess::CrashExit;
    run.exitCode = tool.state() == QProcess::NotRunning ? tool.exitCode() : -1;
    run.out = tool.readAllStandardOutput();
    run.err += tool.readAllStandardError();
    return run;
}

// The tool's arguments for a browser of this test's backend started for the command.
QStringList launch(Backend backend, const QByteArray& url) {
    return {QStringLiteral("--launch"), QString::fromUtf8(url), QStringLiteral("--browser"),
            backend == Backend::Firefox ? QStringLiteral("firefox") : QStringLiteral("chromium")};
}

// A forms file in home holding one form, name, of these fields; its path, empty when it could not be
// written.
QString formsFileWith(const QString& home, const char* name, const FieldList& fields) {
    SilentReporter silent;
    Storage storage(home, silent);
    FormRecord form;
    form.name = name;
    form.fields = fields;
    storage.forms.appendForm(form);
    const QString path = home + QStringLiteral("/forms.dat");
    return storage.SaveForms(path) ? path : QString();
}

// The processes whose command line names path (a browser started with its profile there).
QList<qint64> processesNaming(const QString& path) {
    QList<qint64> found;
    const QByteArray name = QFile::encodeName(path);
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid) {
            continue;
        }
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(name)) {
            found.append(pid);
        }
    }
    return found;
}

class ToolCommands : public LiveTest {};

} // namespace

INSTANTIATE_LIVE_TESTS(ToolCommands);

TEST_P(ToolCommands, CaptureLaunchPrintsTheFieldsInCaptureOrder) {
    const QByteArray url = LiveBackend::page("/tool.html", R"(<html><head><title>Tool page</title></head>
<body><input name="user" value="ann"><input type="checkbox" name="ok" checked>
<select name="s"><option>a</option><option selected>b</option></select></body></html>)");
    QTemporaryDir home;
    const ToolRun run = runTool(QStringList{QStringLiteral("capture")} + launch(GetParam(), url), home.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(result.value(QStringLiteral("title")).toString(), QStringLiteral("Tool page"));
    EXPECT_EQ(result.value(QStringLiteral("url")).toString(), QString::fromUtf8(url));
    const QJsonArray fields = result.value(QStringLiteral("fields")).toArray();
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("checkbox"));
    EXPECT_EQ(fields[1].toObject().value(QStringLiteral("value")).toString(), QStringLiteral("ann"));
    EXPECT_EQ(fields[2].toObject().value(QStringLiteral("valueNumber")).toInt(), 1);
}

TEST_P(ToolCommands, FillSubmitLaunchFillsThePageAndReportsSelectProblemsOnStandardError) {
    const QByteArray url =
        LiveBackend::page("/toolfill.html", R"(<html><body><form action="/tool-submitted" method="post">
<input name="user"><select name="s"><option>a</option></select><input type="submit" name="go" value="Go"></form></body></html>)");
    QTemporaryDir home;
    const QString formsFile =
        formsFileWith(home.path(), "Login",
                      {FormField{"text", "user", "carol", {}, -1, ""}, FormField{"select", "s", "b", {}, 4, ""}});
    ASSERT_FALSE(formsFile.isEmpty());

    const ToolRun run = runTool(QStringList{QStringLiteral("fill"), formsFile, QStringLiteral("--form"),
                                            QStringLiteral("login"), QStringLiteral("--submit")} +
                                    launch(GetParam(), url),
                                home.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, "ATTENTION!: There is no 'b' value in the 's' field\n");
    TestHttpServer::Request request;
    ASSERT_TRUE(LiveBackend::a().waitForRequest("/tool-submitted", 10000, &request));
    EXPECT_EQ(request.body, "user=carol&s=a&go=Go");

    const ToolRun missing =
        runTool(QStringList{QStringLiteral("fill"), formsFile, QStringLiteral("--form"), QStringLiteral("nope")} +
                    launch(GetParam(), url),
                home.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("nope")) << missing.err.toStdString();
}

TEST_P(ToolCommands, FillSaysWhatHappened) {
    QTemporaryDir home;
    const QString formsFile = formsFileWith(
        home.path(), "Login",
        {FormField{"text", "user", "carol", {}, -1, ""}, FormField{"checkbox", "ok", "checked", {}, -1, ""}});
    ASSERT_FALSE(formsFile.isEmpty());
    struct Case {
        const char* what;
        QByteArray body;
        int exitCode;
        QByteArray err; // a part of standard error
        bool submitted;
    };
    const Case cases[] = {
        {"no button to press", R"(<input name="user"><input type="checkbox" name="ok">)", 0, "", false},
        {"only a disabled button", R"(<input name="user"><input type="submit" name="go" disabled>)", 0, "", false},
        {"a dialog", R"(<input name="user"><input type="checkbox" name="ok" onclick="alert('Sure?');">)", 1,
         "the page shows a dialog", false},
        {"a dialog as the page loads", R"(<input name="user"><script>alert('Welcome')</script>)", 1,
         "the page shows a dialog", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray url =
            LiveBackend::page("/toolsays" + QByteArray::number(n++) + ".html",
                              "<html><body><form onsubmit=\"return false\">" + c.body + "</form></body></html>");
        const ToolRun run = runTool(QStringList{QStringLiteral("fill"), formsFile, QStringLiteral("--form"),
                                                QStringLiteral("Login"), QStringLiteral("--submit")} +
                                        launch(GetParam(), url),
                                    home.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
        if (c.exitCode == 0) {
            const QJsonObject result = QJsonDocument::fromJson(run.out).object();
            EXPECT_EQ(result.value(QStringLiteral("submitted")).toBool(), c.submitted);
            EXPECT_EQ(result.value(QStringLiteral("documents")).toInt(), 1);
        } else {
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        }
    }
    // Without a submit the page stays where it was: the title and address are the filled page's.
    const QByteArray plain =
        LiveBackend::page("/toolsays-plain.html",
                          "<html><head><title>Plain fill</title></head><body><input name=\"user\"></body></html>");
    const ToolRun run =
        runTool(QStringList{QStringLiteral("fill"), formsFile, QStringLiteral("--form"), QStringLiteral("Login")} +
                    launch(GetParam(), plain),
                home.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(result.value(QStringLiteral("title")).toString(), QStringLiteral("Plain fill"));
    EXPECT_EQ(result.value(QStringLiteral("url")).toString(), QString::fromUtf8(plain));
    EXPECT_FALSE(result.value(QStringLiteral("submitted")).toBool());
    EXPECT_EQ(result.value(QStringLiteral("documents")).toInt(), 1);
}

// A Firefox the user started, reached at its endpoint. A capture only reads it, and each run ends
// its session, so that the next run is let in (Firefox allows one at a time), also one whose output
// nobody reads; a fill still hears of the dialog its click opens.
TEST(ToolCommandsOnFirefox, CaptureAndFillReachAFirefoxStartedElsewhere) {
    const QByteArray url = LiveBackend::page("/tool-elsewhere.html", R"(<html><head><title>Far tool</title></head>
<body><form onsubmit="return false"><input name="user" value="ann">
<input type="checkbox" name="ok" onclick="alert('Sure?');"></form></body></html>)");
    FirefoxElsewhere firefox(url);
    ASSERT_TRUE(firefox.listening()) << firefox.said().toStdString();
    const QStringList endpoint{QStringLiteral("--bidi"), QStringLiteral("127.0.0.1:%1").arg(firefox.port())};
    QTemporaryDir home;
    const auto capture = [&] { return runTool(QStringList{QStringLiteral("capture")} + endpoint, home.path()); };
    const auto title = [](const ToolRun& run) {
        return QJsonDocument::fromJson(run.out).object().value(QStringLiteral("title")).toString();
    };
    // The page may still be loading when the browser first listens.
    ToolRun run;
    ASSERT_TRUE(LiveBackend::waitUntil(
        [&] {
            run = capture();
            return run.exitCode == 0 && title(run) == QLatin1String("Far tool");
        },
        30000))
        << run.err.toStdString();
    for (int again = 0; again < 2; ++again) {
        run = capture();
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QJsonArray fields = QJsonDocument::fromJson(run.out).object().value(QStringLiteral("fields")).toArray();
        ASSERT_EQ(fields.size(), 2);
        EXPECT_EQ(fields[1].toObject().value(QStringLiteral("value")).toString(), QStringLiteral("ann"));
    }
    run = runTool(QStringList{QStringLiteral("capture")} + endpoint, home.path(), true);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("the output could not be written: Broken pipe")) << run.err.toStdString();
    run = capture();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QString formsFile = formsFileWith(
        home.path(), "Far",
        {FormField{"text", "user", "bob", {}, -1, ""}, FormField{"checkbox", "ok", "checked", {}, -1, ""}});
    ASSERT_FALSE(formsFile.isEmpty());
    run = runTool(QStringList{QStringLiteral("fill"), formsFile, QStringLiteral("--form"), QStringLiteral("Far")} +
                      endpoint,
                  home.path());
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("the page shows a dialog")) << run.err.toStdString();
}

// Ctrl+C while the tool waits for a page that is busy: the tool ends by the signal, as it would have,
// after ending its session, so that the next client is let in.
TEST(ToolCommandsOnFirefox, CtrlCLetsGoOfTheSession) {
    // Busy nine tenths of every second, so that each script of the tool waits for the page.
    const QByteArray url = LiveBackend::page("/tool-busy.html", R"(<html><head><title>Busy</title></head>
<body><form><input name="user" value="ann"></form>
<script>setInterval(() => { const end = Date.now() + 900; while (Date.now() < end); }, 1000);</script></body></html>)");
    FirefoxElsewhere firefox(url);
    ASSERT_TRUE(firefox.listening()) << firefox.said().toStdString();
    const QStringList capture{QStringLiteral("capture"), QStringLiteral("--bidi"),
                              QStringLiteral("127.0.0.1:%1").arg(firefox.port())};
    QTemporaryDir home;
    ToolRun run;
    ASSERT_TRUE(LiveBackend::waitUntil(
        [&] {
            run = runTool(capture, home.path());
            return run.exitCode == 0 && run.out.contains("\"Busy\"");
        },
        30000))
        << run.err.toStdString();

    run = interruptTool(capture, home.path(), "send 3 script.evaluate");
    EXPECT_TRUE(run.crashed) << run.out.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("session.end")) << run.err.toStdString();
    run = runTool(capture, home.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

// A browser the tool started goes with it, even when the tool is killed and cannot close it: a
// headless one would otherwise stay unseen, holding its profile.
TEST_P(ToolCommands, ABrowserTheToolStartedGoesWhenTheToolIsKilled) {
    const QByteArray url = LiveBackend::page(
        "/tool-killed.html", "<html><head><title>Killed</title></head><body><input name=\"a\"></body></html>");
    QTemporaryDir home;
    const ToolRun run = interruptTool(QStringList{QStringLiteral("capture")} + launch(GetParam(), url), home.path(),
                                      " reply 1 ", SIGKILL);
    ASSERT_TRUE(run.crashed) << run.err.toStdString();
    ASSERT_TRUE(run.err.contains(" reply 1 ")) << run.err.toStdString();
    QList<qint64> left;
    EXPECT_TRUE(LiveBackend::waitUntil([&] { return (left = processesNaming(home.path())).isEmpty(); }, 20000))
        << "processes of the browser left: " << left.size();
    for (qint64 pid : std::as_const(left)) {
        ::kill(pid_t(pid), SIGKILL);
    }
}
