// Kept apart from AnyBrowserSet.cpp so that the set itself needs neither backend.
#include "AnyBrowserSet.h"
#include "ChromiumBrowserSet.h"
#include "FirefoxBrowserSet.h"

namespace {

// browser/executable goes to the backend of the program it names; a name of neither goes to the
// program that is started.
BrowserConfig configFor(BrowserProgram backend, const BrowserConfig& config) {
    BrowserConfig own = config;
    BrowserProgram named;
    const bool known = BrowserProgramOfExecutable(config.executable, &named);
    if ((known && named != backend) || (!known && config.programToStart() != backend)) {
        own.executable.clear();
    }
    return own;
}

} // namespace

std::unique_ptr<AnyBrowserSet> AnyBrowserSet::create(const BrowserConfig& config, const QString& dataFolder) {
    return std::make_unique<AnyBrowserSet>(
        config, std::make_unique<ChromiumBrowserSet>(configFor(BrowserProgram::Chromium, config), dataFolder),
        std::make_unique<FirefoxBrowserSet>(config.bidiEndpoints, dataFolder,
                                            configFor(BrowserProgram::Firefox, config).executable));
}
