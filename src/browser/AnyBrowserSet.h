#pragma once

#include "Browser.h"
#include "BrowserConfig.h"

#include <functional>
#include <memory>

// Every browser the program reaches over either protocol: the Chromium family over DevTools and
// Firefox over WebDriver BiDi. New browsers are of the program bramblequill.ini chooses.
class AnyBrowserSet : public BrowserSet {
public:
    // Either set may be null (a backend this build lacks).
    AnyBrowserSet(const BrowserConfig& config, std::unique_ptr<BrowserSet> chromium,
                  std::unique_ptr<BrowserSet> firefox);
    ~AnyBrowserSet() override;

    // Both backends over the settings of bramblequill.ini in dataFolder.
    static std::unique_ptr<AnyBrowserSet> create(const BrowserConfig& config, const QString& dataFolder);

    // Reached when either set is; otherwise the reasons of both.
    bool reach(QString* error) override;
    // The Chromium family's browsers first, then Firefox's.
    QList<BrowserPtr> browsers() override;
    // A browser of the program chosen in bramblequill.ini.
    BrowserPtr startBrowser(const QByteArray& url, QString* error) override;
    void closeStarted() override;
    void setHeadless(bool headless) override;
    void setEndpointsEnabled(bool enabled) override;

    BrowserProgram program() const { return m_program; }
    // The set of the chosen program; null when this build lacks it.
    BrowserSet* programSet() const;

private:
    void forEach(const std::function<void(BrowserSet&)>& action);

    BrowserProgram m_program;
    QString m_programError;
    std::unique_ptr<BrowserSet> m_chromium;
    std::unique_ptr<BrowserSet> m_firefox;
};
