/*
 * Connects the hot-key commands to the browser set and the desktop's windows. Finding a target and
 * opening a form page share one fill target, so a page opened by Go can be passed on to the fill
 * that follows. A found tab is returned wrapped as a target page that shares ownership of it.
 */
#include "LiveBrowsers.h"

#include "FindTargetBrowser.h"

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

} // namespace

LiveBrowsers::LiveBrowsers(const QString& dataFolder)
    : m_browsers(AnyBrowserSet::create(BrowserConfig::load(dataFolder), dataFolder)) {}

// Closing comes first, while the browser set still exists.
LiveBrowsers::~LiveBrowsers() {
    m_browsers->closeStarted();
}

TargetPagePtr LiveBrowsers::FindTargetBrowser(TargetPurpose purpose, Reporter& reporter) {
    BrowserTarget target;
    const BrowserPurpose p = purpose == TargetPurpose::Save ? BrowserPurpose::Save : BrowserPurpose::Fill;
    // The leading :: is needed, since the member of the same name hides the free function. Success
    // without a tab also counts as nothing found.
    if (!::FindTargetBrowser(p, *m_browsers, &m_windows, m_fillTarget, reporter, &target) || !target.tab)
        return nullptr;
    return std::make_shared<TabTarget>(target.tab);
}

bool LiveBrowsers::OpenBrowser(QString* error) {
    // A browser of the program's own that still runs gets a new window, so that the user keeps
    // one profile (and its logins) instead of a new browser with an empty one.
    if (BrowserSet* own = m_browsers->programSet()) {
        // The first connected browser that manages to open a window ends the search; if none does,
        // a new browser is started below.
        for (const BrowserPtr& browser : own->browsers()) {
            if (browser->ownsProcess() && browser->isConnected() && browser->openTab("about:blank", true))
                return true;
        }
    }
    return m_browsers->startBrowser(QByteArray(), error) != nullptr;
}

bool LiveBrowsers::OpenFormPage(const QByteArray& url, qint32 afterGoAction, bool minimizeAfterGo, int fillMode,
                                GoHost& host, Waiter& waiter, Reporter& reporter) {
    return OpenFormPageInBrowser(url, afterGoAction, minimizeAfterGo, fillMode, *m_browsers, &m_windows, m_fillTarget,
                                 host, waiter, reporter, m_goTimings);
}
