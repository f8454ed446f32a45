// capture and fill: the browser side of the tool, on the tab the user is looking at, a browser
// reached at a DevTools or WebDriver BiDi endpoint, or a browser the tool starts for the command.

#include "CaptureDocument.h"
#include "ChromiumBrowserSet.h"
#include "CliSupport.h"
#include "DataFolder.h"
#include "EventLoopWaiter.h"
#include "FillDocument.h"
#include "FindTargetBrowser.h"
#include "FirefoxBrowserSet.h"
#include "FormsJson.h"
#include "OpenFormPage.h"
#include "Storage.h"
#include "TerminationSignals.h"
#include "X11DesktopWindows.h"

#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <memory>
#include <utility>

namespace {

const QString kCaptureUsage = QStringLiteral("capture [--devtools HOST:PORT | --bidi HOST:PORT | --launch URL "
                                             "[--browser chromium|firefox] [--headless]] [--settings SETTINGS]");
const QString kFillUsage =
    QStringLiteral("fill FORMS_FILE --form NAME [--submit] [--devtools HOST:PORT | --bidi HOST:PORT | --launch URL "
                   "[--browser chromium|firefox] [--headless]] [--settings SETTINGS]");

// The browsers of both protocols at once, for the tab the user is looking at.
class EveryBrowserSet : public BrowserSet {
public:
    EveryBrowserSet(BrowserSet& devTools, BrowserSet& bidi) : m_devTools(devTools), m_bidi(bidi) {}
    bool reach(QString* error) override {
        QString devToolsWhy;
        QString bidiWhy;
        const bool devTools = m_devTools.reach(&devToolsWhy);
        const bool bidi = m_bidi.reach(&bidiWhy);
        if (!devTools && !bidi && error) {
            *error = bidiWhy == QLatin1String("no browser was started") ? devToolsWhy
                                                                        : devToolsWhy + QLatin1Char('\n') + bidiWhy;
        }
        return devTools || bidi;
    }
    QList<BrowserPtr> browsers() override { return m_devTools.browsers() + m_bidi.browsers(); }
    BrowserPtr startBrowser(const QByteArray& url, QString* error) override {
        return m_devTools.startBrowser(url, error);
    }

private:
    BrowserSet& m_devTools;
    BrowserSet& m_bidi;
};

// What both commands share: the settings, the browsers, and the tab they act on.
class BrowserSession {
public:
    BrowserSession(StderrReporter& reporter)
        // The program's data folder: the browser profile and bramblequill.ini live there.
        : m_folder(DataFolder()), m_storage(m_folder, reporter), m_browsers(BrowserConfig::load(m_folder), m_folder),
          m_firefoxes(BrowserConfig::load(m_folder).bidiEndpoints, m_folder), m_every(m_browsers, m_firefoxes),
          m_reporter(reporter) {}
    ~BrowserSession() {
        m_browsers.closeStarted();
        m_firefoxes.closeStarted();
    }

    Storage& storage() { return m_storage; }

    bool loadSettings(const ParsedArgs& args) {
        if (m_folder.isEmpty()) {
            m_reporter.error(QStringLiteral("Cannot make the data folder under $XDG_DATA_HOME or ~/.local/share"));
            return false;
        }
        if (!args.values.contains(QStringLiteral("--settings"))) {
            m_storage.SetDefaultSettings();
            return true;
        }
        const QString path = args.value(QStringLiteral("--settings"));
        m_storage.setSettingsPath(path);
        if (ReportMissing(path, m_reporter)) {
            return false;
        }
        return m_storage.LoadSettings() && m_reporter.errorCount() == 0;
    }

    // The tab to work on; null after having said why.
    TabPtr findTab(const ParsedArgs& args, BrowserPurpose purpose) {
        endBrowsersOnSignals();
        m_browsers.setNewDocumentsPrepared(false);
        if (args.values.contains(QStringLiteral("--launch"))) {
            const bool headless = args.has(QStringLiteral("--headless")) || qEnvironmentVariableIsEmpty("DISPLAY");
            m_browsers.setEndpointsEnabled(false);
            m_browsers.setHeadless(headless);
            m_firefoxes.setEndpointsEnabled(false);
            m_firefoxes.setHeadless(headless);
            const bool firefox = args.value(QStringLiteral("--browser")) == QLatin1String("firefox");
            BrowserSet& set = firefox ? static_cast<BrowserSet&>(m_firefoxes) : m_browsers;
            QString error;
            // Started on a blank page and sent to the address as Go does, so that the waits below
            // see the navigation itself: a page given on the command line may still be the first
            // blank document when the tab is first asked.
            BrowserPtr browser = set.startBrowser("about:blank", &error);
            const QList<TabPtr> tabs = browser ? browser->tabs() : QList<TabPtr>();
            if (tabs.isEmpty() || !tabs.first()->navigate(args.value(QStringLiteral("--launch")).toUtf8())) {
                m_reporter.error(QStringLiteral("Couldn't open the browser.") +
                                 (error.isEmpty() ? QString() : QStringLiteral("\n") + error));
                return nullptr;
            }
            // Nobody would answer a dialog the page shows as it loads: the wait ends with it.
            tabs.first()->setPageDialogs(Tab::PageDialogs::Fail);
            EventLoopWaiter waiter;
            WaitForPage(*tabs.first(), 10000, waiter);
            WaitForPage(*tabs.first(), 5000, waiter);
            return tabs.first();
        }
        // A capture reads the page in front once and is done: a Firefox reached for it need not
        // follow its pages, which would cost up to a third of the capture (see FirefoxBrowser::create()).
        m_firefoxes.setFollowPages(purpose != BrowserPurpose::Save);
        if (args.values.contains(QStringLiteral("--devtools"))) {
            m_browsers.setEndpointsEnabled(false);
            m_firefoxes.setEndpointsEnabled(false);
            QString error;
            if (!m_browsers.attach(args.value(QStringLiteral("--devtools")), &error)) {
                m_reporter.error(error);
                return nullptr;
            }
        }
        if (args.values.contains(QStringLiteral("--bidi"))) {
            m_browsers.setEndpointsEnabled(false);
            m_firefoxes.setEndpointsEnabled(false);
            QString error;
            if (!m_firefoxes.attach(args.value(QStringLiteral("--bidi")), &error)) {
                m_reporter.error(error);
                return nullptr;
            }
        }
        X11DesktopWindows windows;
        // Nobody would answer a dialog the page shows: the command says so instead of waiting.
        BrowserTarget target;
        if (!FindTargetBrowser(purpose, m_every, &windows, FillTarget(), m_reporter, &target)) {
            if (m_reporter.errorCount() == 0) {
                m_reporter.error(QStringLiteral("No tab of the browser shows the page you are looking at."));
            }
            return nullptr;
        }
        target.tab->setPageDialogs(Tab::PageDialogs::Fail);
        return target.tab;
    }

private:
    // From the first browser reached on (a password, read before, keeps the terminal's own handling):
    // Ctrl+C or a SIGTERM lets go of the browsers first, since a Firefox session the tool leaves open
    // shuts every later client out and a browser it started would stay behind; the signal then ends
    // the tool as it would have.
    void endBrowsersOnSignals() {
        if (m_termination) {
            return;
        }
        // Nor may a reader that stops early (| head) end the tool with its first write: output that
        // cannot be written fails the command instead, once the browsers are let go.
        std::signal(SIGPIPE, SIG_IGN);
        m_termination = std::make_unique<TerminationSignals>();
        QObject::connect(m_termination.get(), &TerminationSignals::terminationRequested, [this](int number) {
            // A second signal while the browsers are let go ends the tool at once.
            if (!std::exchange(m_ending, true)) {
                m_browsers.closeStarted();
                m_firefoxes.closeAll();
            }
            std::signal(number, SIG_DFL);
            std::raise(number);
        });
    }

    QString m_folder;
    Storage m_storage;
    ChromiumBrowserSet m_browsers;
    FirefoxBrowserSet m_firefoxes;
    EveryBrowserSet m_every;
    StderrReporter& m_reporter;
    std::unique_ptr<TerminationSignals> m_termination;
    bool m_ending = false;
};

bool checkBrowserOptions(const ParsedArgs& args, QString* why) {
    const int ways = int(args.values.contains(QStringLiteral("--launch"))) +
                     int(args.values.contains(QStringLiteral("--devtools"))) +
                     int(args.values.contains(QStringLiteral("--bidi")));
    if (ways > 1) {
        *why = QStringLiteral("--launch, --devtools and --bidi exclude each other");
        return false;
    }
    if (args.values.contains(QStringLiteral("--browser"))) {
        const QString browser = args.value(QStringLiteral("--browser"));
        if (!args.values.contains(QStringLiteral("--launch"))) {
            *why = QStringLiteral("--browser needs --launch URL");
            return false;
        }
        if (browser != QLatin1String("chromium") && browser != QLatin1String("firefox")) {
            *why = QStringLiteral("--browser is chromium or firefox, not %1").arg(browser);
            return false;
        }
    }
    if (args.has(QStringLiteral("--headless")) && !args.values.contains(QStringLiteral("--launch"))) {
        *why = QStringLiteral("--headless needs --launch URL");
        return false;
    }
    return true;
}

int runCapture(const QStringList& argv) {
    ParsedArgs args;
    QString why;
    if (!ParseArgs(argv,
                   {QStringLiteral("--devtools"), QStringLiteral("--bidi"), QStringLiteral("--launch"),
                    QStringLiteral("--browser"), QStringLiteral("--settings")},
                   {QStringLiteral("--headless")}, &args, &why) ||
        !checkBrowserOptions(args, &why)) {
        return UsageError(why, kCaptureUsage);
    }
    if (!args.positional.isEmpty()) {
        return UsageError(QStringLiteral("capture takes no file"), kCaptureUsage);
    }
    StderrReporter reporter;
    BrowserSession session(reporter);
    if (!session.loadSettings(args)) {
        return ExitFailed;
    }
    TabPtr tab = session.findTab(args, BrowserPurpose::Save);
    if (!tab) {
        return ExitFailed;
    }
    FieldList fields;
    DocumentPtr document = tab->document();
    // The title and address come back with the read rather than after it.
    tab->askTitleAndUrl();
    if (document) {
        CaptureDocument(*document, session.storage().settings, fields);
    }
    const QString failure = document && !document->failure().isEmpty() ? document->failure() : tab->failure();
    if (!failure.isEmpty()) {
        reporter.error(QStringLiteral("The page could not be read: %1.").arg(failure));
        return ExitFailed;
    }
    JsonWriter json;
    json.beginObject().key("title").string(tab->title()).key("url").string(tab->url()).key("fields").beginArray();
    for (const FormField& field : std::as_const(fields)) {
        WriteFieldJson(json, field);
    }
    json.endArray().endObject();
    PrintOut(json.text() + '\n');
    return ExitOk;
}

int runFill(const QStringList& argv) {
    ParsedArgs args;
    QString why;
    if (!ParseArgs(argv,
                   {QStringLiteral("--form"), QStringLiteral("--devtools"), QStringLiteral("--bidi"),
                    QStringLiteral("--launch"), QStringLiteral("--browser"), QStringLiteral("--settings")},
                   {QStringLiteral("--submit"), QStringLiteral("--headless")}, &args, &why) ||
        !checkBrowserOptions(args, &why)) {
        return UsageError(why, kFillUsage);
    }
    if (args.positional.size() != 1 || !args.values.contains(QStringLiteral("--form"))) {
        return UsageError(QStringLiteral("needs FORMS_FILE and --form NAME"), kFillUsage);
    }
    StderrReporter reporter;
    BrowserSession session(reporter);
    if (!session.loadSettings(args)) {
        return ExitFailed;
    }
    Storage& storage = session.storage();
    const QString formsPath = args.positional.first();
    if (ReportMissing(formsPath, reporter)) {
        return ExitFailed;
    }
    if (!storage.LoadForms(formsPath, true) || reporter.errorCount() > 0) {
        return ExitFailed;
    }
    const QByteArray name = args.value(QStringLiteral("--form")).toUtf8();
    const int index = storage.forms.FindFormByName(name);
    if (index < 0) {
        reporter.error(QStringLiteral("There is no form named \"%1\" in %2").arg(QString::fromUtf8(name), formsPath));
        return ExitFailed;
    }
    TabPtr tab = session.findTab(args, BrowserPurpose::Fill);
    if (!tab) {
        return ExitFailed;
    }
    DocumentPtr document = tab->document();
    if (!document) {
        reporter.error(tab->failure().isEmpty()
                           ? QStringLiteral("The page has no document to fill.")
                           : QStringLiteral("The page could not be filled: %1.").arg(tab->failure()));
        return ExitFailed;
    }
    const bool submit = args.has(QStringLiteral("--submit"));
    if (!submit) {
        // A fill leaves the page where it was: its title and address come back with the read, not
        // after the fill, when the browser may still be laying out all that was written.
        tab->askTitleAndUrl();
    }
    EventLoopWaiter waiter;
    const FillResult result =
        FillDocument(*document, storage.forms.at(index), submit ? FillModeFillSubmit : FillModeFill,
                     FillContext{storage.settings, reporter, waiter});
    document->flush();
    if (!result.failure.isEmpty()) {
        reporter.error(QStringLiteral("The page could not be filled: %1.").arg(result.failure));
        return ExitFailed;
    }
    if (submit && args.values.contains(QStringLiteral("--launch"))) {
        // The browser closes with the command: let the submitted page load first.
        waiter.wait(500);
        WaitForPage(*tab, 10000, waiter);
    }
    JsonWriter json;
    json.beginObject()
        .key("form")
        .string(storage.forms.at(index).name)
        .key("title")
        .string(tab->title())
        .key("url")
        .string(tab->url())
        .key("submitted")
        .boolean(submit && result.submitted())
        .key("documents")
        .number(result.documents)
        .key("framesSkipped")
        .number(result.framesSkipped);
    if (submit) {
        json.key("documentsWithButton")
            .number(result.documentsWithButton)
            .key("documentsSubmitted")
            .number(result.documentsSubmitted);
    }
    json.endObject();
    PrintOut(json.text() + '\n');
    return ExitOk;
}

} // namespace

QList<Command> BrowserCommands() {
    return {{QStringLiteral("capture"), kCaptureUsage, runCapture}, {QStringLiteral("fill"), kFillUsage, runFill}};
}
