#pragma once

#include "AskedAhead.h"
#include "Browser.h"
#include "DevToolsConnection.h"
#include "OpenDocuments.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>

class ChromiumBrowser;
class ChromiumDocument;
class DevToolsConnection;

// One page target. Its own session and the sessions of its out-of-process frames (attached
// automatically, also inside nested frames) share the browser's connection.
class ChromiumTab : public Tab, public std::enable_shared_from_this<ChromiumTab> {
public:
    ChromiumTab(std::shared_ptr<ChromiumBrowser> browser, QString targetId);
    ~ChromiumTab() override;

    QByteArray title() override;
    QByteArray url() override;
    bool hasFocus() override;
    double lastFocusedAt() override;
    bool isVisible() override;
    void askState() override;
    void askTitleAndUrl() override;
    bool isBusy(bool* ok = nullptr) override;
    bool leftUnanswered() override;
    DocumentPtr document() override;
    bool navigate(const QByteArray& url) override;
    qint64 browserPid() override;
    QString windowKey() override;
    QString failure() override;
    void setPageDialogs(PageDialogs dialogs) override { m_dialogs = dialogs; }

    // The reply to a command sent in one of this tab's sessions. Gives up at once when the tab
    // closes or its renderer dies; while the page shows a dialog it waits for the user, or gives up
    // when told to; otherwise it waits as long as a connection waits for any reply.
    DevToolsConnection::Reply await(int id);

    QString targetId() const { return m_targetId; }
    QString sessionId() const { return m_sessionId; }
    std::shared_ptr<DevToolsConnection> connection() const { return m_connection; }
    // Whether the documents the session reaches start with the page helper in the program's world.
    bool helperPreparedIn(const QString& sessionId) const;

    // The frames below frameId in the frame tree, with the session each is reached in.
    struct Frame {
        QString sessionId;
        QString parentId;
        QList<QString> children;
    };
    const Frame* frame(const QString& frameId) const;
    // How many frames run as targets of their own (frames of other sites).
    int outOfProcessFrameCount() const { return int(m_frameSessions.size()); }

    // Every queued write of every document of this tab is carried out (frames share a page).
    void flushDocuments(const CheckedPageDocument* except) { m_documents.flush(except); }
    void registerDocument(const std::shared_ptr<CheckedPageDocument>& document) { m_documents.add(document); }

    // Events of this tab's sessions, passed on by the browser.
    void onEvent(const QString& method, const QJsonObject& params, const QString& sessionId);

private:
    bool attach();
    bool readFrames();
    QJsonObject pageState(bool* ok);
    // Waits at most limitMs for the reply to id, giving up when the tab cannot be worked on; with
    // usersDialogTime the time a dialog the user answers stays open does not count.
    enum class Waited { Answered, Failed, TooLong };
    Waited waitInSlices(int id, int limitMs, bool usersDialogTime);
    QString stateSession();
    int postState(const QString& session);
    void settleAttachments();
    // The title and address, with one question to the browser for a title and address asked one
    // after the other.
    QString targetInfo(const QString& key);

    std::shared_ptr<ChromiumBrowser> m_browser;
    std::shared_ptr<DevToolsConnection> m_connection;
    QString m_targetId;
    QString m_sessionId;
    bool m_navigating = false;
    int m_navigateReply = 0;
    QList<int> m_pendingAutoAttach;
    AskedAhead m_stateAhead;                 // askState()'s question
    int m_stateUnanswered = 0;               // a state question the page let wait too long
    QHash<QString, QString> m_frameSessions; // session id -> the frame (target) id it roots
    QHash<QString, Frame> m_frames;
    OpenDocuments m_documents;
    PageDialogs m_dialogs = PageDialogs::WaitForUser;
    int m_dialogsOpen = 0;
    bool m_closed = false;
    bool m_crashed = false;
    bool m_timedOut = false;
    AskedAhead m_infoAhead; // askTitleAndUrl()'s question
    QJsonObject m_info;     // the last answer about the target
    QString m_infoUnasked;  // the one of title and url it has not served yet
};
