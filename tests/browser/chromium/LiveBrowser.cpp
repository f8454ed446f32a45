/*
 * Keeps one headless browser and two local page servers alive for a whole test program. The first
 * call to instance() starts them, and ok() tells whether the browser came up. Tests register a
 * page with page(), load it with open() and wait in nested event loops, during which the servers,
 * living in the same thread, can answer the browser.
 */
#include "LiveBrowser.h"

#include "BrowserProcess.h"
#include "DevToolsConnection.h"

#include <QEventLoop>
#include <QTimer>

namespace {
LiveBrowser* g_instance = nullptr;
}

LiveBrowser& LiveBrowser::instance() {
    if (!g_instance) {
        g_instance = new LiveBrowser;
    }
    return *g_instance;
}

void LiveBrowser::shutdown() {
    if (g_instance) {
        if (g_instance->m_browser) {
            g_instance->m_browser->close();
        }
        delete g_instance;
        g_instance = nullptr;
    }
}

LiveBrowser::LiveBrowser() {
    // Both servers now answer from m_a's pages, so a page set once can be reached at all three
    // origins.
    m_b.sharePagesWith(&m_a);
    BrowserLaunchOptions options;
    options.executable = QStringLiteral("chromium");
    options.dataFolder = m_data.path();
    options.headless = true;
    auto process = BrowserProcess::start(options, &m_error);
    if (!process) {
        return;
    }
    // The connection is fetched first, because process is empty once it has been moved into
    // create().
    auto connection = process->connection();
    m_browser = ChromiumBrowser::create(connection, std::move(process), &m_error);
}

QByteArray LiveBrowser::originA() const {
    return "http://127.0.0.1:" + QByteArray::number(m_a.port());
}
QByteArray LiveBrowser::originB() const {
    return "http://127.0.0.1:" + QByteArray::number(m_b.port());
}
QByteArray LiveBrowser::originL() const {
    return "http://localhost:" + QByteArray::number(m_a.port());
}

QByteArray LiveBrowser::page(const QByteArray& path, const QByteArray& html) {
    QByteArray text = html;
    text.replace("{A}", originA()).replace("{B}", originB()).replace("{L}", originL());
    m_a.setPage(path, text);
    return originA() + path;
}

void LiveBrowser::waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

std::shared_ptr<ChromiumTab> LiveBrowser::open(const QByteArray& url) {
    auto tab = std::static_pointer_cast<ChromiumTab>(m_browser->openTab("about:blank", false));
    if (!tab || !tab->navigate(url)) {
        return nullptr;
    }
    // A page still busy after 10 seconds is handed back all the same.
    waitUntil([&] { return !tab->isBusy(); }, 10000);
    return tab;
}

void LiveBrowser::close(const std::shared_ptr<ChromiumTab>& tab) {
    if (tab) {
        tab->connection()->call(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), tab->targetId()}});
    }
}
