#include "FirefoxDocument.h"

#include "BidiConnection.h"
#include "FirefoxTab.h"
#include "PageScript.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace {

const QString kContext = QStringLiteral("context");
// The frames' windows, which name their contexts, one per frame element in page order.
const QString kFrameWindowsScript =
    QStringLiteral("Array.from(document.querySelectorAll('iframe, frame'), (f) => f.contentWindow)");

} // namespace

FirefoxDocument::FirefoxDocument(std::shared_ptr<FirefoxTab> tab, QString context)
    : m_tab(std::move(tab)), m_connection(m_tab->connection()), m_context(std::move(context)) {}

FirefoxDocument::~FirefoxDocument() {
    const QString farewell = farewellScript();
    if (!farewell.isEmpty() && m_connection->isOpen()) {
        m_connection->forget(postScript(farewell, false, 0));
    }
    for (int started : scriptsUnderWay()) {
        m_connection->forget(started);
    }
    if (m_frameWindows) {
        m_connection->forget(m_frameWindows);
    }
}

int FirefoxDocument::postScript(const QString& source, bool awaitPromise, int objectDepth) {
    // Values come back shallow and owned by nobody: the helper's answers are one string of JSON.
    return m_connection->post(
        QStringLiteral("script.evaluate"),
        {{QStringLiteral("expression"), source},
         {QStringLiteral("target"),
          m_realm.isEmpty()
              ? QJsonObject{{kContext, m_context}, {QStringLiteral("sandbox"), QString::fromLatin1(kPageWorldName)}}
              : QJsonObject{{QStringLiteral("realm"), m_realm}}},
         {QStringLiteral("awaitPromise"), awaitPromise},
         {QStringLiteral("resultOwnership"), QStringLiteral("none")},
         {QStringLiteral("serializationOptions"),
          QJsonObject{{QStringLiteral("maxDomDepth"), 0}, {QStringLiteral("maxObjectDepth"), objectDepth}}}});
}

bool FirefoxDocument::openWorld() {
    // The sandbox is made by the first script that names it; the context must still be there.
    return m_tab->hasContext(m_context);
}

QString FirefoxDocument::runAheadKey() {
    // Frames of one origin share one process, which carries out their scripts in the order sent,
    // and can see into one another; a run goes ahead only of runs in documents of its own origin.
    return m_tab->contextOrigin(m_context);
}

QString FirefoxDocument::failure() {
    const QString tab = m_tab->failure();
    return tab.isEmpty() ? goneReason() : tab;
}

bool FirefoxDocument::helperInPlace() const {
    return m_tab->hasHelper(m_context);
}

void FirefoxDocument::flushOtherDocuments() {
    m_tab->flushDocuments(this);
}

int FirefoxDocument::startInWorld(const QString& source, bool awaitPromise) {
    return postScript(source, awaitPromise, 0);
}

CheckedPageDocument::Outcome FirefoxDocument::finishInWorld(int started, QByteArray* json) {
    const auto reply = m_tab->await(started);
    if (!reply.ok) {
        // The context has gone (navigated away, frame removed), or the whole tab has.
        return Outcome::Gone;
    }
    if (m_realm.isEmpty()) {
        m_realm = reply.result.value(QStringLiteral("realm")).toString();
    }
    const QJsonObject result = reply.result.value(QStringLiteral("result")).toObject();
    if (reply.result.value(QStringLiteral("type")).toString() != QLatin1String("success") ||
        result.value(QStringLiteral("type")).toString() != QLatin1String("string")) {
        return Outcome::Failed;
    }
    *json =
        reply.stringAnswer.isNull() ? result.value(QStringLiteral("value")).toString().toUtf8() : reply.stringAnswer;
    return Outcome::Answered;
}

QList<int> FirefoxDocument::framePlaces(const QList<QString>& children) {
    // The frame tree lists frames in the order they were created; the page's order is the order of
    // their frame elements, whose windows name their contexts (asked for in startFrames()).
    const auto reply = m_tab->await(std::exchange(m_frameWindows, 0));
    const QJsonArray windows =
        reply.result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toArray();
    QList<QString> order;
    for (const QJsonValue& window : windows) {
        order.append(window.toObject().value(QStringLiteral("value")).toObject().value(kContext).toString());
    }
    QList<int> places;
    for (const QString& child : children) {
        places.append(int(order.indexOf(child)));
    }
    return places;
}

void FirefoxDocument::startFrames() {
    if (m_framesStarted) {
        return;
    }
    m_framesStarted = true;
    m_frames = ensureWorld() ? m_tab->frameChildren(m_context) : QList<QString>();
    if (m_frames.size() > 1) {
        // Asked ahead of the frames' reads, which may come after it in the same process.
        m_frameWindows = postScript(kFrameWindowsScript, false, 1);
    }
    // Every frame's first read starts now, before their order is known, and the frames read at
    // once, each in its own process where it has one.
    for (const QString& child : std::as_const(m_frames)) {
        std::shared_ptr<FirefoxDocument> document;
        if (m_tab->hasContext(child)) {
            document = std::make_shared<FirefoxDocument>(m_tab, child);
            m_tab->registerDocument(document);
            document->readAhead();
            document->startFrames();
        }
        m_frameDocuments.append(std::move(document));
    }
}
