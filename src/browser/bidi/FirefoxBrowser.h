#pragma once

#include "Browser.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>

class BidiConnection;
class FirefoxProcess;
class FirefoxTab;

// One Firefox reached over WebDriver BiDi, in a session of the program's own: one the program
// started (it then owns the process) or one at a configured endpoint.
class FirefoxBrowser : public QObject, public Browser, public std::enable_shared_from_this<FirefoxBrowser> {
    Q_OBJECT
public:
    // Opens the session and, following pages, subscribes to the events the tabs need and has every
    // new document start with the page helper; null with a reason when the browser refuses (it
    // allows one session at a time). A browser that does not follow its pages serves one read of
    // the documents open now, and no more: its tabs learn of no dialog, navigation or new tab, and
    // a tab that goes is known by the failed answer to what was asked of it.
    static std::shared_ptr<FirefoxBrowser> create(std::shared_ptr<BidiConnection> connection,
                                                  std::unique_ptr<FirefoxProcess> process, QString* error,
                                                  bool followPages = true);
    ~FirefoxBrowser() override;

    QList<TabPtr> tabs() override;
    TabPtr openTab(const QByteArray& url, bool newWindow) override;
    qint64 pid() override;
    QString version() override { return m_version; }
    bool isConnected() override;

    bool ownsProcess() const override { return m_process != nullptr; }
    // Closes a browser the program started; ends only the session of one it attached to.
    void close();

    std::shared_ptr<BidiConnection> connection() const { return m_connection; }
    // Whether documents may hold the program's sandbox before its first script there: only where
    // the session has new documents start with the helper. A session's sandboxes are its own.
    bool preloadsHelper() const { return m_preloadsHelper; }
    // What the frame tree says of a context's parent, so that its events reach its tab.
    void noteParent(const QString& context, const QString& parent);

private:
    FirefoxBrowser(std::shared_ptr<BidiConnection> connection, std::unique_ptr<FirefoxProcess> process);
    void endSession();
    void onEvent(const QString& method, const QJsonObject& params);
    std::shared_ptr<FirefoxTab> tabFor(const QString& context);
    QString topOf(QString context) const;

    std::shared_ptr<BidiConnection> m_connection;
    std::unique_ptr<FirefoxProcess> m_process;
    QString m_version;
    qint64 m_pid = 0;
    bool m_preloadsHelper = false;
    QHash<QString, std::weak_ptr<FirefoxTab>> m_tabs; // by top-level context
    QHash<QString, QString> m_parents;                // frame context -> its parent context
};
