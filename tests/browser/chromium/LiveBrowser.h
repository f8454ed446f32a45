#pragma once

#include "ChromiumBrowser.h"
#include "ChromiumTab.h"
#include "TestHttpServer.h"

#include <QTemporaryDir>
#include <memory>

// One headless browser for a whole test program, started over the pipe, and the two test servers:
// a() serves the pages, b() is a second port of 127.0.0.1 (another origin, same site), and the
// name localhost on a()'s port is another site, which the browser runs as a frame target of its own.
class LiveBrowser {
public:
    static LiveBrowser& instance();
    // Closes the browser; before the application object goes.
    static void shutdown();

    bool ok() const { return m_browser != nullptr; }
    QString error() const { return m_error; }
    std::shared_ptr<ChromiumBrowser> browser() const { return m_browser; }
    TestHttpServer& a() { return m_a; }
    TestHttpServer& b() { return m_b; }

    // Serves html at path (with {A}, {B}, {L} replaced) and returns the address on a().
    QByteArray page(const QByteArray& path, const QByteArray& html);

    // Opens url in a new tab and waits until it has loaded; the tab closes with the returned object.
    std::shared_ptr<ChromiumTab> open(const QByteArray& url);
    static void close(const std::shared_ptr<ChromiumTab>& tab);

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

    QByteArray originA() const;
    QByteArray originB() const;
    QByteArray originL() const;

private:
    LiveBrowser();

    QTemporaryDir m_data;
    TestHttpServer m_a;
    TestHttpServer m_b;
    std::shared_ptr<ChromiumBrowser> m_browser;
    QString m_error;
};

// Fails the test with the reason when the browser could not be started.
#define REQUIRE_BROWSER()                                                                                              \
    ASSERT_TRUE(LiveBrowser::instance().ok())                                                                          \
        << LiveBrowser::instance().error().toStdString() << " (the browser tests need the Debian package chromium)"
