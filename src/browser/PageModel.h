#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

// The browser operations the program's page algorithms use, and nothing else.
//
// A backend may sit on a remote page where every property access is a round trip, so:
// - Document::elements() hands out all elements of one tag at once; a backend reads their
//   properties in the same call and serves later reads from that snapshot while nothing on the
//   page can have changed them;
// - writes and clicks return nothing: a backend may queue them and send them in order without
//   waiting, as long as a read that could see their effect (a read after a click, for instance)
//   and flush() wait until the queue has been carried out.
// The algorithms keep their order of reads, writes and clicks; only the transport is batched.
//
// A click or a write runs the page's handlers at once, and they may rename, add, remove or change
// any element. An algorithm that writes therefore walks the live collection (count() and element()
// as the page is at that moment) and runs between beginRun() and endRun(): a backend may then work
// ahead of the page on a prediction, as long as it checks on the page that what the algorithm read
// still held when each write or click was carried out. Where it did not, the backend stops before
// that operation and endRun() says so; the algorithm is run again from its start, and the backend
// replays the reads and operations that the page did carry out, so the second run takes up where the
// page left the first (RunExactly in ExactRun.h does this, and keeps messages and waits to once).

enum class ElementTag { Input, Select, TextArea, Button };

class Element {
public:
    virtual ~Element() = default;

    // Every element.
    virtual QByteArray id() = 0;
    virtual QByteArray name() = 0;
    // Inputs and buttons: the type in lower case ("text", "checkbox", "submit", "" for an input
    // without a type attribute is reported as the browser reports it). Text areas: "textarea".
    virtual QByteArray type() = 0;
    // Runs the element's click handlers: a submit element submits, a check box toggles.
    virtual void click() = 0;

    // Inputs and text areas.
    virtual QByteArray value() = 0;
    virtual void setValue(const QByteArray& value) = 0;
    // Inputs.
    virtual bool checked() = 0;
    virtual void setChecked(bool checked) = 0;

    // Inputs and buttons: the element cannot be used (it, or a fieldset it is in, is disabled).
    virtual bool disabled() = 0;

    // Selects: the number of options, the selected option's index (-1 when none), an option's text.
    virtual int length() = 0;
    virtual int selectedIndex() = 0;
    virtual void setSelectedIndex(int index) = 0;
    // The text the option at index shows; false when there is no such option.
    virtual bool optionText(int index, QByteArray* text) = 0;
};

using ElementPtr = std::shared_ptr<Element>;

class Document {
public:
    virtual ~Document() = default;

    // The elements of one tag, in document order (the order a user sees them in), as they are now.
    virtual QList<ElementPtr> elements(ElementTag tag) = 0;
    // The same collection, live: its size now and its element at index now (null outside it).
    virtual int count(ElementTag tag) = 0;
    virtual ElementPtr element(ElementTag tag, int index) = 0;

    // The frames of this document, in order. A frame's document is null when it cannot be had.
    virtual int frameCount() = 0;
    virtual std::shared_ptr<Document> frameDocument(int index) = 0;

    // Waits until every queued write and click of this document has been carried out.
    virtual void flush() = 0;

    // Says, before the first elements() call, that writes and clicks will follow, so that a backend
    // can ask along with its first read what it needs to know for them.
    virtual void prepareForWrites() {}

    // Around one run of an algorithm that writes (see above). endRun() carries out what is queued and
    // is false when the page went another way than the run foresaw: run it again.
    virtual void beginRun() {}
    virtual bool endRun() {
        flush();
        return true;
    }
    // True from the moment the page was found to have gone another way until endRun(): what the run
    // reads then is not the page, and what it writes is dropped.
    virtual bool departed() { return false; }
    // Runs that go ahead of the page. Documents whose key is the same (and not empty) have their
    // scripts carried out in the order they were sent, so a run of one can be sent before the run of
    // another has answered. A run begun with beginRunAhead() sends nothing until endRunAhead(), which
    // sends it without waiting: the page carries it out only once the run named after (of any
    // document of the page; empty for none) was carried out whole, and then knows it as id. It is
    // false when the run cannot go so; endRun() ends it then. finishRunAhead() waits for it and is
    // false, as endRun() is, when the algorithm is to run again (the page went another way, or the
    // run ahead of it was not carried out whole). dropRun() forgets a run begun and sends nothing.
    virtual QString runAheadKey() { return {}; }
    virtual void beginRunAhead() { beginRun(); }
    virtual bool endRunAhead(const QString& /*after*/, const QString& /*id*/) { return false; }
    virtual bool finishRunAhead() { return endRun(); }
    virtual void dropRun() {}
    // Why the page cannot be worked on any more (its tab closed, its renderer died, it shows a dialog,
    // the browser stopped answering); empty while it can.
    virtual QString failure() { return {}; }
};

using DocumentPtr = std::shared_ptr<Document>;
