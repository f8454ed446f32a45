/*
 * Presents a Chromium set and a Firefox set as one, where either may be null. Reaching, listing,
 * closing and the two switches go to both sets, while starting a browser goes only to the set of
 * the program chosen in the configuration. The chosen program and any configuration error are
 * copied at construction.
 */
#include "AnyBrowserSet.h"

AnyBrowserSet::AnyBrowserSet(const BrowserConfig& config, std::unique_ptr<BrowserSet> chromium,
                             std::unique_ptr<BrowserSet> firefox)
    : m_program(config.programToStart()), m_programError(config.programError), m_chromium(std::move(chromium)),
      m_firefox(std::move(firefox)) {}

AnyBrowserSet::~AnyBrowserSet() {
    // The destructor body runs before the members are destroyed, so both sets still exist here.
    closeStarted();
}

bool AnyBrowserSet::reach(QString* error) {
    QStringList reasons;
    bool reached = false;
    for (BrowserSet* set : {m_chromium.get(), m_firefox.get()}) {
        QString why;
        // Both are asked even when the first answers: its tabs and the other's are all candidates.
        if (set && set->reach(&why)) {
            reached = true;
        } else if (set && !why.isEmpty()) {
            reasons.append(why);
        }
    }
    // A reason that both sets give is shown once. The caller's error is written only when neither
    // set was reached.
    reasons.removeDuplicates();
    if (!reached && error) {
        *error = reasons.isEmpty() ? QStringLiteral("no browser was started") : reasons.join(QLatin1Char('\n'));
    }
    return reached;
}

QList<BrowserPtr> AnyBrowserSet::browsers() {
    QList<BrowserPtr> all;
    forEach([&all](BrowserSet& set) { all += set.browsers(); });
    return all;
}

BrowserSet* AnyBrowserSet::programSet() const {
    // Any program other than Firefox falls to the Chromium set.
    return m_program == BrowserProgram::Firefox ? m_firefox.get() : m_chromium.get();
}

BrowserPtr AnyBrowserSet::startBrowser(const QByteArray& url, QString* error) {
    QString ignored;
    // With a local string standing in for a null pointer, the code below can write through error
    // without testing it.
    if (!error) {
        error = &ignored;
    }
    // A configuration error is reported before a set is chosen, so no browser starts on a faulty
    // setting.
    if (!m_programError.isEmpty()) {
        *error = m_programError;
        return nullptr;
    }
    BrowserSet* set = programSet();
    if (!set) {
        *error = m_program == BrowserProgram::Firefox ? QStringLiteral("This build cannot start Firefox.")
                                                      : QStringLiteral("This build cannot start Chromium.");
        return nullptr;
    }
    return set->startBrowser(url, error);
}

void AnyBrowserSet::forEach(const std::function<void(BrowserSet&)>& action) {
    for (BrowserSet* set : {m_chromium.get(), m_firefox.get()}) {
        if (set) {
            action(*set);
        }
    }
}

void AnyBrowserSet::closeStarted() {
    forEach([](BrowserSet& set) { set.closeStarted(); });
}

void AnyBrowserSet::setHeadless(bool headless) {
    forEach([headless](BrowserSet& set) { set.setHeadless(headless); });
}

void AnyBrowserSet::setEndpointsEnabled(bool enabled) {
    forEach([enabled](BrowserSet& set) { set.setEndpointsEnabled(enabled); });
}
