#include "LiveBrowsers.h"

#include "BrowserProcess.h"
#include "CMainWindow.h"
#include "ChromiumBrowser.h"
#include "DevToolsConnection.h"
#include "DevToolsEndpoint.h"

#include <QSettings>

namespace {

class TabTarget : public TargetPage {
public:
    explicit TabTarget(TabPtr tab) : m_tab(std::move(tab)) {}
    QByteArray title() override { return m_tab->title(); }
    QByteArray url() override { return m_tab->url(); }
    DocumentPtr document() override { return m_tab->document(); }

private:
    TabPtr m_tab;
};

QSettings platformSettings(const QString& dataFolder) {
    return QSettings(dataFolder + QStringLiteral("bramblequill.ini"), QSettings::IniFormat);
}

} // namespace

LiveBrowsers::LiveBrowsers(const QString& dataFolder) : m_dataFolder(dataFolder) {}

LiveBrowsers::~LiveBrowsers() {
    for (const auto& browser : std::as_const(m_started))
        browser->close();
}

QString LiveBrowsers::noBrowserText(TargetPurpose purpose) {
    return QStringLiteral("To %1 web form, you should open necessary page in your browser.\n"
                          "%2 supports Chromium, Google Chrome and Microsoft Edge")
        .arg(purpose == TargetPurpose::Save ? QStringLiteral("save") : QStringLiteral("fill"),
             CMainWindow::displayName());
}

QList<BrowserPtr> LiveBrowsers::reachableBrowsers() {
    QList<BrowserPtr> browsers;
    for (auto it = m_started.begin(); it != m_started.end();) {
        if ((*it)->isConnected()) {
            browsers << *it;
            ++it;
        } else {
            it = m_started.erase(it); // closed by the user
        }
    }
    const QSettings ini = platformSettings(m_dataFolder);
    const QStringList endpoints = ini.value(QStringLiteral("browser/endpoints"), QStringLiteral("127.0.0.1:9222"))
                                      .toString()
                                      .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& text : endpoints) {
        DevToolsEndpoint endpoint;
        QString error;
        if (!DevToolsEndpoint::parse(text.trimmed(), &endpoint, &error))
            continue; // not a loopback address: never reached
        const QString key = endpoint.toString();
        std::shared_ptr<ChromiumBrowser> browser = m_attached.value(key);
        if (!browser || !browser->isConnected()) {
            m_attached.remove(key);
            std::shared_ptr<DevToolsConnection> connection = endpoint.connect(500, &error);
            if (!connection)
                continue;
            browser = ChromiumBrowser::create(std::move(connection), nullptr, &error);
            if (!browser)
                continue;
            m_attached.insert(key, browser);
        }
        browsers << browser;
    }
    return browsers;
}

TargetPagePtr LiveBrowsers::FindTargetBrowser(TargetPurpose purpose, Reporter& reporter) {
    const QList<BrowserPtr> browsers = reachableBrowsers();
    if (browsers.isEmpty()) {
        reporter.error(QStringLiteral(
            "No browser can be reached. Open one from the tray menu, or start it with remote debugging."));
        return nullptr;
    }
    QList<TabPtr> visible;
    for (const BrowserPtr& browser : browsers) {
        for (const TabPtr& tab : browser->tabs()) {
            if (tab->hasFocus())
                return std::make_shared<TabTarget>(tab);
            if (tab->isVisible())
                visible << tab;
        }
    }
    // Without a focused tab (the address bar has the focus, say) one visible tab is still clear.
    if (visible.size() == 1)
        return std::make_shared<TabTarget>(visible.first());
    reporter.message(CMainWindow::displayName(), QString(), noBrowserText(purpose), ReportIcon::Message);
    return nullptr;
}

bool LiveBrowsers::OpenBrowser(QString* error) {
    BrowserLaunchOptions options;
    options.executable = platformSettings(m_dataFolder).value(QStringLiteral("browser/executable")).toString();
    options.dataFolder = m_dataFolder;
    std::unique_ptr<BrowserProcess> process = BrowserProcess::start(options, error);
    if (!process)
        return false;
    std::shared_ptr<DevToolsConnection> connection = process->connection();
    std::shared_ptr<ChromiumBrowser> browser =
        ChromiumBrowser::create(std::move(connection), std::move(process), error);
    if (!browser)
        return false;
    m_started << browser;
    return true;
}
