#pragma once

#include "PageModel.h"

#include <QHash>
#include <QList>
#include <QString>
#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <numeric>

class JsonArrayReader;

// Bytes as a page holds them once written: its text is Unicode, so whatever is not UTF-8 comes back
// as replacement characters. Most text is plain ASCII, which stays as it is without a copy.
QByteArray PageText(const QByteArray& bytes);

// One frame's document of a live tab, whatever protocol reaches the browser.
//
// The page is read in bulk: the first read brings every element of the four tags in one script,
// and the program keeps that as its model of the page. Writes and clicks are queued and sent as one
// script when something needs their effect.
//
// Inside a run of an algorithm (beginRun() to endRun()) the model is a prediction: a write sets
// what it writes, a click on a check box toggles it and one on a radio button checks it and
// unchecks its group, and nothing else changes. Every read is answered from the model at once and
// noted; every operation carries the reads noted since the operation before, and the page checks
// them just before carrying it out (the element still at its place in its collection, and what was
// read of it as read). At the first that does not hold the page stops and sends back what has
// changed; the run then departs (departed()), and endRun() has the algorithm run again: its reads
// and operations up to the last one carried out are replayed from the record of the first run, and
// from there on it reads the page as it is now. The result is the one of a fill that waited for
// every write and click, in as few scripts as the page allows: one, on a page whose handlers
// change nothing the fill reads.
//
// Outside a run (a capture, or a caller of its own) a read that follows a write or click first
// carries out the queue and reads what changed.
//
// A backend supplies the program's own world of the document (openWorld(), startInWorld()), its
// frames (startFrames(), framePlaces()) and why its tab failed (failure()).
class CheckedPageDocument : public Document, public std::enable_shared_from_this<CheckedPageDocument> {
public:
    // The items of an element's description, in the helper's order.
    enum Item { Id, Name, Type, Value, Checked, Disabled, Length, SelectedIndex, Options, ItemCount };
    struct ElementState {
        QByteArray id, name, type, value;
        bool checked = false;
        bool disabled = false;
        int length = 0;
        int selectedIndex = -1;
        QList<QByteArray> optionTexts;
        int form = -1;
    };

    ~CheckedPageDocument() override = default;

    QList<ElementPtr> elements(ElementTag tag) override;
    int count(ElementTag tag) override;
    ElementPtr element(ElementTag tag, int index) override;
    void flush() override;
    void beginRun() override;
    bool endRun() override;
    bool departed() override { return m_departed; }
    void beginRunAhead() override;
    bool endRunAhead(const QString& after, const QString& id) override;
    bool finishRunAhead() override;
    void dropRun() override;
    int frameCount() override;
    DocumentPtr frameDocument(int index) override;

    // Whether the program's world of the document can be had.
    bool isUsable() { return ensureWorld(); }
    // Starts the first read now where the backend can, without waiting for it: the frames of a
    // document are read all at once so, and not one after the other.
    void readAhead();
    // For the document a tab hands out: false where its world cannot be had; else its first read
    // and its frames' start at once, since whoever asks for the document reads it.
    bool startReading() {
        if (!isUsable()) {
            return false;
        }
        readAhead();
        startFrames();
        return true;
    }

    // For the elements: one item of the element's state (text items, number items, an option's text).
    QByteArray readText(int handle, Item item);
    int readNumber(int handle, Item item);
    bool readOption(int handle, int index, QByteArray* text);
    enum OpCode { SetValue = 0, SetChecked = 1, SetSelectedIndex = 2, Click = 3, CheckOnly = -1 };
    // text: UTF-8 as the page will hold it (see PageText()).
    void queue(int handle, OpCode code, const QByteArray& text = {}, int number = 0);

protected:
    CheckedPageDocument();

    // How a script in the program's world went.
    enum class Outcome {
        Answered, // *json holds the string the script's value was
        Failed,   // the script threw or answered something else than a string
        Gone,     // the frame's document has gone (navigated away, frame removed), or the whole tab has
    };
    // Makes sure the program's world of this document exists; false when it cannot be had.
    virtual bool openWorld() = 0;
    // Sends source to the program's world without waiting (awaiting there the promise it gives when
    // asked to); finish takes the number start gave and has the script's value, a string of JSON text.
    virtual int startInWorld(const QString& source, bool awaitPromise) = 0;
    virtual Outcome finishInWorld(int started, QByteArray* json) = 0;
    Outcome runInWorld(const QString& source, bool awaitPromise, QByteArray* json) {
        return finishInWorld(startInWorld(source, awaitPromise), json);
    }
    // Sends source to the program's world without waiting, where the backend has the world carry out
    // scripts in the order sent; false where it cannot (source then goes along with the next script).
    virtual bool sendAhead(const QString& /*source*/) { return false; }
    // Whether a script of its own costs the page little beyond its work: the first read then leaves
    // the look for open shadow trees to a script behind it, which the page carries out while the
    // program takes in the read. Where each script costs about as much as a read, it stays in the read.
    virtual bool scriptsAreCheap() const { return false; }
    // Has the tab's other documents carry out what they have queued before this one reads.
    virtual void flushOtherDocuments() {}
    // Lists the frames directly below this document (m_frames) and makes a document for each
    // (m_frameDocuments, null where a frame cannot be read), starting their first reads and their
    // own frames' without waiting. Called once before the frames are counted; a backend may call it
    // sooner, so that the frames are read while the program works on something else.
    virtual void startFrames() = 0;
    // Each frame's place among the page's frame elements (see orderFrames()).
    virtual QList<int> framePlaces(const QList<QString>& children) = 0;
    // Whether the helper is known to be in the program's world already (put there as the document
    // started), so that the first script need not carry it. A first read that fails then goes again
    // with the helper, in case it was not there after all.
    virtual bool helperInPlace() const { return false; }

    // Runs expression in the program's world; *answer is the JSON text of [its value]. The helper
    // goes along with the first script.
    bool evaluate(const QString& expression, QByteArray* answer, bool awaitPromise = false);
    bool ensureWorld();
    // Why a document whose tab is fine cannot be worked on: it has gone, as a page does that a
    // handler sends to another address (or a frame that is removed); empty while it has not.
    QString goneReason() const;
    // The script that carries out what is still queued and lets the helper forget this document,
    // for a backend's destructor to send without waiting; empty when there is nothing to send.
    QString farewellScript() const;

    QList<QString> m_frames;
    QList<std::shared_ptr<CheckedPageDocument>> m_frameDocuments;

    // Puts the frames in the page's order, and their documents (one per frame, in the same order)
    // with them: places(frames) gives each frame's place in the page, -1 where it is not found (those
    // go last, as they were); a list of another length leaves the order as it is.
    template <typename FrameDocument, typename Places>
    static void orderFrames(QList<QString>* frames, QList<std::shared_ptr<FrameDocument>>* documents, Places places) {
        const QList<int> at = places(std::as_const(*frames));
        if (at.size() != frames->size()) {
            return;
        }
        const auto key = [&at](qsizetype i) { return at[i] < 0 ? INT_MAX : at[i]; };
        QList<qsizetype> order(frames->size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&key](qsizetype a, qsizetype b) { return key(a) < key(b); });
        QList<QString> orderedFrames;
        QList<std::shared_ptr<FrameDocument>> orderedDocuments;
        for (qsizetype i : order) {
            orderedFrames.append(frames->at(i));
            orderedDocuments.append(documents->at(i));
        }
        *frames = std::move(orderedFrames);
        *documents = std::move(orderedDocuments);
    }
    // Has the helper keep name for this document's frame, where the frame's parent can look it up
    // through the frame's window (see kPageHelperScript). Sent without waiting, ahead of the first
    // read, so that the parent can be asked before the frames have read.
    void nameFrameAhead(const QString& name);
    // The scripts started and not yet taken (the first read, the look behind it, a run ahead), for a
    // backend's destructor to let go of.
    QList<int> scriptsUnderWay() const {
        QList<int> started;
        for (int id : {m_readAhead, m_lookAhead, m_runAhead}) {
            if (id) {
                started.append(id);
            }
        }
        return started;
    }

private:
    struct PageOp {
        int handle;
        OpCode code;
        QByteArray text; // UTF-8
        int number;
        QString checks; // the flat check list, as JSON numbers
        qsizetype step; // its place in the run's record
    };
    // One read answered, or one operation queued, in a run: what a second run replays.
    struct Step {
        int what;   // the collection or element
        int detail; // item, index or operation
        QByteArray text;
        int number;
    };
    struct Known {
        ElementState page; // as the helper last described it (its belief)
        ElementState now;  // as predicted since
        bool described = false;
    };
    // The element with that handle, null where the helper never described one.
    Known* known(int handle) {
        return handle >= 0 && handle < m_elements.size() && m_elements[handle].described ? &m_elements[handle]
                                                                                         : nullptr;
    }

    bool ensureModel();
    // Takes in the answer to a first read; false when it is not one.
    bool takeFirstRead(const QByteArray& answer);
    // A first read again, with the look for open shadow trees, in one script: after a first read
    // that passed over shadow trees, or failed where the helper was believed in place.
    void readWholeAgain();
    // The first read of the document; late, without the look for open shadow trees (see the helper).
    QString readExpression(bool late) const;
    // Takes the look's answer, and reads the whole page again when the read passed over shadow trees
    // (true then).
    bool settleLook();
    // In a run, before its first script: when the look found what the read passed over, the run
    // departs (true) and goes again on the new read.
    bool departOnMissedLook();
    // The script that runs expression and answers its value as JSON text; the world must be open.
    QString scriptFor(const QString& expression, bool awaitPromise);
    // Forgets everything a run noted.
    void clearRun();
    // Takes in how a script went; false when it did not answer.
    bool answered(Outcome outcome);
    // The next answer during a replay; false when the replay is over (or the run read something
    // else than the first time, which leaves the rest to the page).
    bool replayed(int what, int detail, Step* step);
    void record(int what, int detail, const QByteArray& text, int number);
    void noteRead(int handle, Item item);
    void noteCollection(int tag, int index, int handle);
    QString takeChecks();
    static void appendItemValueJson(QString& out, const ElementState& s, Item item);
    // Forgets what was read since the last operation.
    void forgetReads();
    bool differs(const ElementState& a, const ElementState& b, Item item) const;
    void predict(int handle, OpCode code, const QByteArray& text, int number);
    const ElementState* stateFor(int handle);
    static QString opsJson(const QList<PageOp>& list, bool withChecks);
    // The operations as a script hands them to the helper: that JSON text, parsed in the page.
    static QString opsArgument(const QList<PageOp>& list, bool withChecks);
    // Sends the queue (and, in a run, the check of the reads since its last operation); false when
    // the frame's document has gone.
    bool send();
    // The script that carries out the queue and those checks, which move to m_sent; after and id as
    // for the helper's run (both empty for a run that waits for nothing).
    QString takeRunScript(const QString& after, const QString& id, bool unlooked = false);
    // Takes in what the page did with m_sent; false when it answered nothing usable.
    bool takeRunAnswer(const QByteArray& answer);
    bool applyRead(JsonArrayReader& r);

    int m_reader = 0;           // this document's beliefs in the helper
    bool m_framesKnown = false; // m_frames and m_frameDocuments are complete and in the page's order
    bool m_helperInstalled = false;
    bool m_helperSent = false;    // on its own, ahead of the script that needs it
    bool m_helperAssumed = false; // scripts went without it, as helperInPlace() said
    bool m_helperDoubted = false; // a first read without it failed: it goes along from then on
    bool m_dead = false;

    bool m_modelKnown = false;
    int m_readAhead = 0;                     // the first read, under way
    int m_lookAhead = 0;                     // the look behind it, not yet taken
    QList<Known> m_elements;                 // by handle (the helper's handles are 0, 1, 2, ...)
    std::array<QList<int>, 4> m_collections; // handles by tag, in the page's order
    QList<PageOp> m_ops;
    QList<PageOp> m_sent; // the operations of the script under way
    bool m_sentChecked = false;
    bool m_opsSinceRead = false;
    bool m_holding = false; // a run ahead: nothing goes to the page before endRunAhead()
    int m_runAhead = 0;     // the run sent by endRunAhead(), not yet taken

    // The run.
    bool m_inRun = false;
    bool m_departed = false;
    int m_departures = 0;
    bool m_checking = true; // false after too many departures: the page changes on its own
    QList<Step> m_record;
    qsizetype m_replayEnd = 0; // the record up to here is replayed
    qsizetype m_replayAt = 0;
    qsizetype m_carriedOut = 0; // the record up to here has been carried out and checked
    QList<int> m_readMasks;     // by handle (the helper's are 0, 1, 2, ...): the items read since the last operation
    QList<int> m_readOrder;     // the handles read since then, in order
    QString m_collectionChecks;
    QString m_madeChecks;
    std::array<int, 4> m_countNoted{-1, -1, -1, -1};
};
