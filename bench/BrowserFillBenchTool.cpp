/*
 * Runs the forms tool as a child process and times it from just before its start until it has
 * finished. Captures and fills share one temporary home, which also holds the forms file, so
 * setForm() has to succeed before fill() has a form to name. A time counts only when the tool
 * exits with 0 and reports the expected page.
 */
#include "BrowserFillBenchTool.h"

#include "Reporter.h"
#include "Storage.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <cstdio>

ToolBench::ToolBench(const QString& toolPath, const QStringList& endpoint) : m_tool(toolPath), m_endpoint(endpoint) {
    m_usable = !endpoint.isEmpty() && m_home.isValid();
    m_formsFile = m_home.filePath(QStringLiteral("bench-forms.dat"));
}

bool ToolBench::setForm(const FormRecord& form) {
    SilentReporter silent;
    Storage storage(m_home.path(), silent);
    FormRecord named = form;
    // The name fill() passes with --form; it is set on a copy, so the caller's form keeps its own.
    named.name = "Bench";
    storage.forms.appendForm(named);
    return storage.SaveForms(m_formsFile);
}

double ToolBench::capture(const QByteArray& expectedUrl) {
    return run(QStringList{QStringLiteral("capture")} + m_endpoint, expectedUrl);
}

double ToolBench::fill(const QByteArray& expectedUrl) {
    return run(QStringList{QStringLiteral("fill"), m_formsFile, QStringLiteral("--form"), QStringLiteral("Bench")} +
                   m_endpoint,
               expectedUrl);
}

double ToolBench::run(const QStringList& arguments, const QByteArray& expectedUrl) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path());
    // No desktop: the tool goes by the tabs alone, as it does over ssh or in a script.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    tool.setProcessEnvironment(env);
    QEventLoop loop;
    QObject::connect(&tool, &QProcess::finished, &loop, &QEventLoop::quit);
    // A tool still running after two minutes ends the wait too, and the state check below then
    // counts it as failed.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    tool.start(m_tool, arguments);
    loop.exec(); // the page server keeps answering meanwhile
    // Taken before the output is parsed, so that work stays out of the time.
    const double ms = clock.nsecsElapsed() / 1e6;
    const QJsonObject answer = QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
    const QByteArray url = answer.value(QStringLiteral("url")).toString().toUtf8();
    // Output that is not a JSON object gives an empty url, which fails here as well.
    if (tool.state() != QProcess::NotRunning || tool.exitCode() != 0 || url != expectedUrl) {
        tool.kill();
        tool.waitForFinished(3000);
        fprintf(stderr, "tool %s: exit %d, url %s\n%s\n", qPrintable(arguments.first()), tool.exitCode(),
                url.constData(), tool.readAllStandardError().constData());
        // runFillBench() looks for exactly -1: one failed run makes the page's whole tool column
        // 0, not measured.
        return -1;
    }
    return ms;
}
