#pragma once

#include "Browser.h"
#include "TestHttpServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// The live page tests run once per backend: a real headless Chromium over DevTools and a real
// headless Firefox over WebDriver BiDi.
enum class Backend { Chromium, Firefox };

// One headless browser of a backend for a whole test program, started when a test first asks for
// it, and the two test servers all of them share: a() serves the pages, b() is a second port of
// 127.0.0.1 (another origin, same site), and localhost on a()'s port is another site.
class LiveBackend {
public:
    static LiveBackend& of(Backend backend);
    // Closes the browsers; before the application object goes.
    static void shutdown();

    static TestHttpServer& a();
    static TestHttpServer& b();
    // Serves html at path (with {A}, {B}, {L} replaced) and returns the address on a().
    static QByteArray page(const QByteArray& path, const QByteArray& html);
    static QByteArray originA();
    static QByteArray originB();
    static QByteArray originL();

    bool ok() const { return m_browser != nullptr; }
    QString error() const { return m_error; }
    Backend backend() const { return m_backend; }
    BrowserPtr browser() const { return m_browser; }

    // Opens url in a new tab and waits until it has loaded.
    TabPtr open(const QByteArray& url);
    void close(const TabPtr& tab);
    // Runs expression in the page's own world of the tab's top document, or of its first frame,
    // and answers JSON.stringify of its value (empty when it cannot be run).
    QByteArray pageValue(const TabPtr& tab, const QString& expression, bool inFirstFrame = false);
    // Accepts the dialog the tab's page shows, as a user would; false when it shows none.
    bool answerDialog(const TabPtr& tab);
    // Ends the browser's process at once, as a crash would; the browser is started again for the
    // next test that asks for it.
    void kill();

    static void waitMs(int ms);
    // Polls condition every 20 ms up to timeoutMs.
    template <typename F> static bool waitUntil(F condition, int timeoutMs) {
        for (int waited = 0; !condition(); waited += 20) {
            if (waited >= timeoutMs) {
                return false;
            }
            waitMs(20);
        }
        return true;
    }

private:
    explicit LiveBackend(Backend backend);
    void start();

    Backend m_backend;
    QTemporaryDir m_data;
    BrowserPtr m_browser;
    QString m_error;
};

// A headless Firefox started as a user starts one, with a remote-control port, and not by the
// program: on a profile of its own, showing url. Killed when this goes.
class FirefoxElsewhere {
public:
    explicit FirefoxElsewhere(const QByteArray& url);
    ~FirefoxElsewhere();
    // Whether it came to listen on its port; what it said on the way, when it did not.
    bool listening() const { return m_listening; }
    const QByteArray& said() const { return m_said; }
    quint16 port() const { return m_port; }
    QProcess& process() { return m_process; }

private:
    QTemporaryDir m_profile;
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_said;
    bool m_listening = false;
};

std::string backendName(Backend backend);

// The parameter of every live test: which backend it runs on.
class LiveTest : public testing::TestWithParam<Backend> {
protected:
    LiveBackend& live() { return LiveBackend::of(GetParam()); }
};

#define INSTANTIATE_LIVE_TESTS(suite)                                                                                  \
    INSTANTIATE_TEST_SUITE_P(, suite, testing::Values(Backend::Chromium, Backend::Firefox),                            \
                             [](const testing::TestParamInfo<Backend>& info) { return backendName(info.param); })

// Fails the test with the reason when the browser could not be started.
#define REQUIRE_LIVE_BROWSER()                                                                                         \
    ASSERT_TRUE(live().ok()) << live().error().toStdString()                                                           \
                             << " (the live tests need the Debian packages chromium and firefox-esr)"
