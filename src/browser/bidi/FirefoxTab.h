#pragma once

#include "AskedAhead.h"
#include "BidiConnection.h"
#include "Browser.h"
#include "OpenDocuments.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

class FirefoxBrowser;
class FirefoxDocument;

// One top-level browsing context of a Firefox (a tab). Its frames are browsing contexts below it.
class FirefoxTab : public Tab, public std::enable_shared_from_this<FirefoxTab> {
public:
    FirefoxTab(std::shared_ptr<FirefoxBrowser> browser, QString context);
    ~FirefoxTab() override;

    QByteArray title() override;
    QByteArray url() override;
    bool hasFocus() override;
    bool isVisible() override;
    void askState() override;
    void askTitleAndUrl() override;
    bool isBusy(bool* ok = nullptr) override;
    DocumentPtr document() override;
    bool navigate(const QByteArray& url) override;
    qint64 browserPid() override;
    QString windowKey() override;
    QString failure() override;
    void setPageDialogs(PageDialogs dialogs) override { m_dialogs = dialogs; }

    // The reply to a command about this tab's contexts. Gives up at once when the tab closes or the
    // browser goes; while the page shows a dialog it waits for the user, or gives up when told to;
    // otherwise it waits as long as a connection waits for any reply.
    BidiConnection::Reply await(int id);

    std::shared_ptr<BidiConnection> connection() const { return m_connection; }
    QString context() const { return m_context; }
    // The frames directly below a context, as the frame tree last read lists them.
    QList<QString> frameChildren(const QString& context) const { return m_children.value(context); }
    bool hasContext(const QString& context) const { return m_children.contains(context); }
    // The origin of the document a context showed when the frames were last read; empty when it has
    // none of its own (a blank or script-made document).
    QString contextOrigin(const QString& context) const { return m_origins.value(context); }
    // Whether the program's sandbox was in the context's document when the frames were last read:
    // the preload script makes it with the helper in it as each document starts, and the first
    // script in a document made before the session carries the helper along.
    bool hasHelper(const QString& context) const { return m_helperContexts.contains(context); }

    // Every queued write of every document of this tab is carried out (frames share a page).
    void flushDocuments(const CheckedPageDocument* except) { m_documents.flush(except); }
    void registerDocument(const std::shared_ptr<CheckedPageDocument>& document) { m_documents.add(document); }

    // The tab's part of the frame tree as the browser listed it with the tabs: the next read of the
    // frames starts from it while it is fresh, rather than asking for it again.
    void takeTree(const QJsonObject& info);

    // Events of this tab's contexts, passed on by the browser; top says the tab's own context.
    void onEvent(const QString& method, const QJsonObject& params, bool top);

private:
    bool readFrames();
    // Takes the answer to the last navigate; false when the browser refused it.
    bool takeNavigateReply(const BidiConnection::Reply& reply);
    // [title, focus, visibility, readyState] of the top document; false when it cannot be asked.
    bool pageState(QJsonArray* state);
    int postState();
    int postUrl();

    std::shared_ptr<FirefoxBrowser> m_browser;
    std::shared_ptr<BidiConnection> m_connection;
    QString m_context;
    QHash<QString, QList<QString>> m_children; // every context of the tab -> its frames
    QHash<QString, QString> m_origins;
    QSet<QString> m_helperContexts;
    QString m_clientWindow;
    OpenDocuments m_documents;
    PageDialogs m_dialogs = PageDialogs::WaitForUser;
    QSet<QString> m_prompts; // contexts showing a dialog
    QString m_navigation;    // the navigation this program started, until it loads or fails
    QSet<QString> m_finishedNavigations;
    int m_navigateReply = 0; // a navigate not answered yet
    AskedAhead m_stateAhead; // askState()'s question
    AskedAhead m_urlAhead;   // askTitleAndUrl()'s question for the address
    QJsonObject m_treeTaken; // takeTree()'s, until the frames are read
    QElapsedTimer m_treeTakenAt;
    // The title in the last state asked ahead, and since when, while nothing has happened in the
    // tab: askTitleAndUrl() right after it (a tab just chosen) takes it rather than asking again.
    QByteArray m_stateTitle;
    QElapsedTimer m_stateTitleAt;
    bool m_titleTaken = false; // title() answers m_stateTitle once
    bool m_navigating = false;
    bool m_closed = false;
    bool m_timedOut = false;
};
