#pragma once

#include "CheckedPageDocument.h"

#include <QList>
#include <QString>
#include <memory>

class DevToolsConnection;
class ChromiumTab;

// One frame's document of a live tab over DevTools: the program's world is an isolated world of
// the frame, reached through the frame's session.
class ChromiumDocument : public CheckedPageDocument {
public:
    ChromiumDocument(std::shared_ptr<ChromiumTab> tab, QString frameId, QString sessionId, int pendingWorld = 0);
    ~ChromiumDocument() override;

    QString failure() override;
    QString runAheadKey() override;

    QString frameId() const { return m_frameId; }
    // Starts, without waiting, what the frames need before they are read: their worlds and their
    // first reads, and the same in their own frames.
    void startFrames() override;

protected:
    bool openWorld() override;
    int startInWorld(const QString& source, bool awaitPromise) override;
    Outcome finishInWorld(int started, QByteArray* json) override;
    void flushOtherDocuments() override;
    bool sendAhead(const QString& source) override;
    bool scriptsAreCheap() const override { return true; }
    bool helperInPlace() const override;

private:
    QList<int> framePlaces(const QList<QString>& children) override;
    // Where the frames' own worlds named them: their owners' places, from one script of this
    // document's world; false when a frame's world cannot be looked into from here.
    bool placeNamedFrames(const QList<QString>& children, QList<int>* places);
    void placeFramesByOwner(const QList<QString>& children, QList<int>* places);
    int post(const QString& source, bool awaitPromise);

    std::shared_ptr<ChromiumTab> m_tab;
    std::shared_ptr<DevToolsConnection> m_connection;
    QString m_frameId;
    QString m_sessionId;
    int m_contextId = 0;
    int m_pendingWorld = 0;

    bool m_framesStarted = false;
    int m_frameNames = 0; // the script under way that lists the names of the frames, in page order
};
