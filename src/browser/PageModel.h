#pragma once

#include <QByteArray>
#include <QList>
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

    // The elements of one tag, in document order.
    virtual QList<ElementPtr> elements(ElementTag tag) = 0;

    // The frames of this document, in order. A frame's document is null when it cannot be had.
    virtual int frameCount() = 0;
    virtual std::shared_ptr<Document> frameDocument(int index) = 0;

    // Waits until every queued write and click of this document has been carried out.
    virtual void flush() = 0;

    // Says, before the first elements() call, that writes and clicks will follow, so that a backend
    // can ask along with its first read what it needs to know for them.
    virtual void prepareForWrites() {}
};

using DocumentPtr = std::shared_ptr<Document>;
