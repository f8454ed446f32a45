#pragma once

#include "CheckedPageDocument.h"

#include <QList>
#include <QString>
#include <memory>

class BidiConnection;
class FirefoxTab;

// One frame's document of a Firefox tab: the program's world is a sandbox of the frame's browsing
// context, which scripts reach by its name.
class FirefoxDocument : public CheckedPageDocument {
public:
    FirefoxDocument(std::shared_ptr<FirefoxTab> tab, QString context);
    ~FirefoxDocument() override;

    QString failure() override;
    QString runAheadKey() override;
    // Starts, without waiting, the first reads of the frames, and of their own frames.
    void startFrames() override;

protected:
    bool openWorld() override;
    int startInWorld(const QString& source, bool awaitPromise) override;
    Outcome finishInWorld(int started, QByteArray* json) override;
    void flushOtherDocuments() override;
    bool helperInPlace() const override;

private:
    int postScript(const QString& source, bool awaitPromise, int objectDepth);
    QList<int> framePlaces(const QList<QString>& children) override;

    std::shared_ptr<FirefoxTab> m_tab;
    std::shared_ptr<BidiConnection> m_connection;
    QString m_context;
    // The sandbox's realm in the document first met: later scripts go to it alone, so that after a
    // navigation they fail instead of running in the next document of the same context.
    QString m_realm;

    bool m_framesStarted = false;
    int m_frameWindows = 0; // the script under way that lists the frames' windows in page order
};
