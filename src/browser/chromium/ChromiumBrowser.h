#pragma once

#include "AskedAhead.h"
#include "Browser.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>

class BrowserProcess;
class DevToolsConnection;
class ChromiumTab;

// One browser reached over the DevTools Protocol: one the program started (it then owns the
// process) or one at a configured endpoint.
class ChromiumBrowser : public QObject, public Browser, public std::enable_shared_from_this<ChromiumBrowser> {
    Q_OBJECT
public:
    // Takes over the process (may be null) and shares the connection. prepareNewDocuments: the pages
    // also get the focus recorder and the page helper in the documents they open later (see
    // ChromiumBrowserSet::setNewDocumentsPrepared()).
    static std::shared_ptr<ChromiumBrowser> create(std::shared_ptr<DevToolsConnection> connection,
                                                   std::unique_ptr<BrowserProcess> process, QString* error,
                                                   bool prepareNewDocuments = true);
    ~ChromiumBrowser() override;

    QList<TabPtr> tabs() override;
    TabPtr openTab(const QByteArray& url, bool newWindow) override;
    qint64 pid() override { return m_pid; }
    QString version() override { return m_version; }
    bool isConnected() override;

    bool ownsProcess() const override { return m_process != nullptr; }
    // Closes a browser the program started; leaves one it only attached to.
    void close();

    std::shared_ptr<DevToolsConnection> connection() const { return m_connection; }

    // The sessions of a tab (its own and its frames'), whose events go to it.
    void addSession(const QString& sessionId, const std::weak_ptr<ChromiumTab>& tab);
    void removeSession(const QString& sessionId);

    // A session of the page targetId whose world holds the focus recorder, the one attached
    // longest; empty when there is none (yet).
    QString focusSession(const QString& targetId) const;
    // How many pages the browser has attached for the focus recorder: every page it shows.
    int recordedPageCount() const { return int(m_focusSessions.size()); }
    // Whether every document of the session's page starts with the page helper in the program's
    // world (see onEvent()). A frame of another process has a session of its own, which does not.
    bool preparesDocuments(const QString& sessionId) const;

private:
    ChromiumBrowser(std::shared_ptr<DevToolsConnection> connection, std::unique_ptr<BrowserProcess> process);
    void onEvent(const QString& method, const QJsonObject& params, const QString& sessionId);
    // Every page of the browser, now and later, records when it had the focus; answers the id of the
    // command that asks for it.
    int recordFocusInEveryPage();
    std::shared_ptr<ChromiumTab> tabFor(const QString& targetId);

    std::shared_ptr<DevToolsConnection> m_connection;
    std::unique_ptr<BrowserProcess> m_process;
    qint64 m_pid = 0;
    QString m_version;
    QHash<QString, std::weak_ptr<ChromiumTab>> m_tabs;     // by target id
    QHash<QString, std::weak_ptr<ChromiumTab>> m_sessions; // every session of a tab, frames too
    QHash<QString, QStringList> m_focusSessions;           // page target id -> its sessions, oldest first
    AskedAhead m_targetsAhead;                             // the tabs, asked along with the version
    bool m_pagesAttached = false;                          // the pages open at the start are attached
    bool m_prepareNewDocuments = true;
};
