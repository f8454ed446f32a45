#pragma once

#include "PageModel.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <array>
#include <memory>

class DevToolsConnection;
class JsonArrayReader;
class ChromiumTab;

// One frame's document of a live tab. Elements are read in bulk: the first elements() call reads
// all four tags in one script, later calls are served from that while nothing was written. Writes
// and clicks are queued and sent as one script (in chunks on a long queue) when a read needs
// their effect: a read of a value, check state or selection after a click, the next elements()
// call, and flush(). An element's id, name and type are what identify it to the algorithms; they
// are served from the snapshot even after a click (a page that renames or retypes its fields in a
// click handler shows that from the next elements() call on). The answer to a
// flush carries every element whose state differs from what was written, so the snapshot stays
// true without reading everything again.
//
// A document whose page listens for nothing the writes and clicks set off (no listener of those
// events on any node, shadow tree or the window) cannot change beyond their own effects: there
// writes and clicks of a known effect (a check box, a radio button, a select, a text field) are
// applied to the snapshot at once and stay queued, and all four lists of the first look serve
// until something of an unknown effect is queued. The queue then goes in one script at flush():
// clicks that change nothing first, then check box and radio button operations in their order,
// then text and selection writes, so that the browser lays the page out once rather than before
// every click.
//
// A fill says so before its first read (prepareForWrites()): that read then brings what the
// listener check and the click predictions need, and the listener check is asked for while the
// read runs.
class ChromiumDocument : public Document, public std::enable_shared_from_this<ChromiumDocument> {
public:
    struct ElementState {
        QByteArray id, name, type, value;
        bool checked = false;
        int length = 0;
        int selectedIndex = -1;
        QList<QByteArray> optionTexts;
        bool predictable = false; // a click's own effect is known while no page code listens
        int form = -1;
    };

    ChromiumDocument(std::shared_ptr<ChromiumTab> tab, QString frameId, QString sessionId, int pendingWorld = 0);
    ~ChromiumDocument() override;

    QList<ElementPtr> elements(ElementTag tag) override;
    int frameCount() override;
    DocumentPtr frameDocument(int index) override;
    void flush() override;
    void prepareForWrites() override { m_writesExpected = true; }

    QString frameId() const { return m_frameId; }
    bool isUsable();

    // For the elements.
    // The element's state; a volatile read (value, checked, selection, options) first carries out
    // queued clicks, whose handlers may have changed it.
    const ElementState* state(int list, int index, bool volatileRead);
    // Operations of the page's helper, with their argument: a value, a check state or an index.
    enum OpCode { SetValue = 0, SetChecked = 1, SetSelectedIndex = 2, Click = 3 };
    void queue(int list, int index, OpCode code, const QString& text = {}, int number = 0);

private:
    struct PageOp {
        int list;
        int index;
        OpCode code;
        QString text;
        int number;
    };
    using PageOps = QList<PageOp>;
    static QString opsJson(const PageOps& ops);

    bool ensureWorld();
    // True when no page code listens for anything the program's writes and clicks set off, in
    // this frame's document, window and shadow trees; false when unsure.
    bool noPageListeners();
    // Sends the first requests of that check along with the first read, so that a fill does not
    // wait for them one after another; a capture never collects them.
    void postListenerProbes();
    // When writes are expected: once the probes are answered (they go before the first read and
    // come back while it runs), asks for the listeners, so that the browser looks them up right
    // after the read.
    void postListenerQueries();
    bool sessionRoot() const;
    void predictClick(int list, int index);
    // Runs the queued operations in one script, and then (with readTag 0 or more) reads the
    // elements of that tag into a new list, whose number goes to *readList; false when the
    // frame's document has gone.
    bool runQueued(int readTag, int* readList);
    void sendChunk();
    // Puts the operations held back on a page without listeners into the queue.
    void joinHeldOps();
    // Readers of the helper's answers; false or -1 when the answer does not have its shape.
    bool applyChanges(JsonArrayReader& r);
    int storeList(JsonArrayReader& r);
    void orderFrames(QList<QString>* children);
    // Runs expression in the program's world; *answer is the JSON text of [its value].
    bool evaluate(const QString& expression, QByteArray* answer, bool withProbes = false);

    std::shared_ptr<ChromiumTab> m_tab;
    std::shared_ptr<DevToolsConnection> m_connection;
    QString m_frameId;
    QString m_sessionId;
    int m_contextId = 0;
    int m_pendingWorld = 0;
    bool m_helperInstalled = false;
    bool m_dead = false;

    QList<QList<ElementState>> m_lists;
    std::array<int, 4> m_prefetched{-1, -1, -1, -1};
    PageOps m_ops;
    PageOps m_heldClicks; // on a page without listeners: clicks that change nothing
    PageOps m_heldWrites; // and text and selection writes
    QList<int> m_inflight;
    bool m_clickQueued = false; // a click whose effect is not known is queued
    bool m_quietKnown = false;
    bool m_quiet = false; // noPageListeners() held at the first write or click
    bool m_opsSinceRead = false;
    int m_documentProbe = 0;   // this world's document, for the listener check
    int m_windowProbe = 0;     // the page's own window, when the page world is the session's default
    int m_nodeListeners = 0;   // the listeners of the document's nodes, asked for with the first read
    int m_windowListeners = 0; // and of the window
    bool m_writesExpected = false;
    bool m_traitsKnown = false; // the snapshot holds every element's predictable and form

    bool m_framesKnown = false;
    QList<QString> m_frames;
    QList<int> m_frameWorlds;
    QList<std::weak_ptr<ChromiumDocument>> m_frameDocuments;
};
