#pragma once

#include "Browser.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <iterator>
#include <memory>

// The browsers a set reaches over one protocol: the ones this program started, and the ones
// attached at configured endpoints, by endpoint. A browser whose connection has closed is let go.
template <typename B> class ReachedBrowsers {
public:
    // The browser attached at key while it is still connected, else null (and a closed one is let go).
    std::shared_ptr<B> attached(const QString& key) {
        if (auto known = m_attached.value(key); known && known->isConnected()) {
            return known;
        }
        m_attached.remove(key);
        return nullptr;
    }
    void addAttached(const QString& key, std::shared_ptr<B> browser) { m_attached.insert(key, std::move(browser)); }
    void addStarted(std::shared_ptr<B> browser) { m_started.append(std::move(browser)); }

    // Lets go of the closed ones; false when none is left, *error then saying why (the reasons the
    // endpoints gave, or that none was started).
    bool anyLeft(const QStringList& reasons, QString* error) {
        m_started.removeIf([](const auto& browser) { return !browser->isConnected(); });
        for (auto it = m_attached.begin(); it != m_attached.end();) {
            it = it.value()->isConnected() ? std::next(it) : m_attached.erase(it);
        }
        if (m_started.isEmpty() && m_attached.isEmpty()) {
            if (error) {
                *error = reasons.isEmpty() ? QStringLiteral("no browser was started") : reasons.join(QLatin1Char('\n'));
            }
            return false;
        }
        return true;
    }

    // The connected ones, started first.
    QList<BrowserPtr> browsers() const {
        QList<BrowserPtr> all;
        for (const auto& browser : std::as_const(m_started)) {
            if (browser->isConnected()) {
                all.append(browser);
            }
        }
        for (const auto& browser : std::as_const(m_attached)) {
            if (browser->isConnected()) {
                all.append(browser);
            }
        }
        return all;
    }

    void closeStarted() {
        for (const auto& browser : std::as_const(m_started)) {
            browser->close();
        }
        m_started.clear();
    }
    // Closes the started ones and lets go of the attached ones as closing does (the user's browser stays).
    void closeAll() {
        closeStarted();
        for (const auto& browser : std::as_const(m_attached)) {
            browser->close();
        }
        m_attached.clear();
    }

private:
    QList<std::shared_ptr<B>> m_started;
    QHash<QString, std::shared_ptr<B>> m_attached;
};
