/*
 * Builds in-memory pages from rows and plays the browser's part when they are clicked or written
 * to. The row builders feed TestDocument::make, which wraps each row in an element and puts the
 * document and its frames on one shared log. A click or write is recorded first, then applied to
 * the row, then passed to the handlers registered for that event. Lookups by tag walk the current
 * element list on each call, so what a handler adds or removes shows in the next lookup. Elements
 * point back to their document without owning it, so it must outlive their use.
 */
#include "TestPage.h"

namespace {

TestElementRow makeRow(ElementTag tag, const QByteArray& type, const QByteArray& name, const QByteArray& id) {
    TestElementRow row;
    row.tag = tag;
    row.type = type;
    row.name = name;
    row.id = id;
    return row;
}

QString text(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}

bool keepsValueWhenBlank(const TestElementRow& row) {
    // A radio button's value says which button it is, a button's value is its caption.
    static const QList<QByteArray> kept = {"radio", "checkbox", "submit", "image", "button", "reset"};
    // The type is compared byte for byte, so "Radio" would not match. Rows with another tag lose
    // their value whatever their type says.
    return row.tag == ElementTag::Input && kept.contains(row.type);
}

} // namespace

TestElementRow Input(const QByteArray& type, const QByteArray& name, const QByteArray& value, const QByteArray& id) {
    TestElementRow row = makeRow(ElementTag::Input, type, name, id);
    row.value = value;
    return row;
}

TestElementRow CheckBox(const QByteArray& name, bool checked, const QByteArray& id) {
    TestElementRow row = makeRow(ElementTag::Input, "checkbox", name, id);
    // In a browser, a check box without a value attribute has the value "on".
    row.value = "on";
    row.checked = checked;
    return row;
}

TestElementRow Radio(const QByteArray& name, const QByteArray& value, bool checked, const QByteArray& id) {
    TestElementRow row = makeRow(ElementTag::Input, "radio", name, id);
    row.value = value;
    row.checked = checked;
    return row;
}

TestElementRow Select(const QByteArray& name, QList<QByteArray> options, int selectedIndex, const QByteArray& id) {
    TestElementRow row = makeRow(ElementTag::Select, "select-one", name, id);
    row.options = std::move(options);
    row.selectedIndex = selectedIndex;
    return row;
}

TestElementRow TextArea(const QByteArray& name, const QByteArray& value, const QByteArray& id) {
    TestElementRow row = makeRow(ElementTag::TextArea, "textarea", name, id);
    row.value = value;
    return row;
}

TestElementRow Button(const QByteArray& type, const QByteArray& name, const QByteArray& id) {
    return makeRow(ElementTag::Button, type, name, id);
}

std::shared_ptr<TestDocument> TestDocument::make(QList<TestElementRow> elements,
                                                 QList<std::shared_ptr<TestDocument>> frames) {
    auto document = std::make_shared<TestDocument>();
    // The list was taken by value, so its rows can be moved out. Each element gets a plain pointer
    // to the document that owns it; a shared pointer here would make a cycle that is never freed.
    for (TestElementRow& row : elements)
        document->m_elements.append(std::make_shared<TestElement>(document.get(), std::move(row)));
    document->m_frames = std::move(frames);
    // Replaces the logs the frames made for themselves, at every depth, so that events of the
    // whole page fall into one order. Lines a frame recorded earlier stay behind in its old log.
    document->shareLog(document->m_log);
    return document;
}

void TestDocument::shareLog(const PageLog& log) {
    m_log = log;
    for (const auto& frame : m_frames) {
        if (frame)
            frame->shareLog(log);
    }
}

QList<ElementPtr> TestDocument::elements(ElementTag tag) {
    QList<ElementPtr> out;
    for (const auto& element : m_elements) {
        if (element->m_row.tag == tag)
            out.append(element);
    }
    return out;
}

int TestDocument::count(ElementTag tag) {
    int n = 0;
    for (const auto& element : m_elements)
        n += element->m_row.tag == tag ? 1 : 0;
    return n;
}

ElementPtr TestDocument::element(ElementTag tag, int index) {
    for (const auto& element : m_elements) {
        // The index goes down only on a matching tag, because && stops before it otherwise. With
        // Input, Select, Input and index 1, the first Input lowers it to 0, the Select is passed
        // over and the second Input is returned. A negative or too large index ends in null.
        if (element->m_row.tag == tag && index-- == 0)
            return element;
    }
    return nullptr;
}

void TestDocument::on(const QString& label, TestEvent event, TestHandler handler) {
    for (const auto& element : m_elements) {
        if (element->label() == label)
            element->m_handlers.append({event, std::move(handler)});
    }
}

void TestDocument::insertAfter(const QString& label, TestElementRow row) {
    // Stays at the end when no label matches; when several do, the last one decides the place.
    qsizetype at = m_elements.size();
    for (qsizetype i = 0; i < m_elements.size(); ++i) {
        if (m_elements[i]->label() == label)
            at = i + 1;
    }
    m_elements.insert(at, std::make_shared<TestElement>(this, std::move(row)));
}

void TestDocument::remove(const QString& label) {
    m_elements.removeIf([&](const std::shared_ptr<TestElement>& e) { return e->label() == label; });
}

DocumentPtr TestDocument::frameDocument(int index) {
    // An index out of range gives null too, just like a frame whose document cannot be had.
    return m_frames.value(index);
}

std::shared_ptr<TestElement> TestDocument::find(const QString& label) const {
    for (const auto& element : m_elements) {
        if (element->label() == label)
            return element;
    }
    // Depth first: a frame's own frames are searched before the next frame beside it.
    for (const auto& frame : m_frames) {
        if (frame) {
            if (auto found = frame->find(label))
                return found;
        }
    }
    return nullptr;
}

std::shared_ptr<TestDocument> TestDocument::copy(bool blank) const {
    QList<TestElementRow> rows;
    for (const auto& element : m_elements) {
        TestElementRow row = element->m_row;
        if (blank) {
            if (!keepsValueWhenBlank(row))
                row.value.clear();
            row.checked = false;
            // The first option is selected whatever the index was before, as in a freshly opened
            // drop-down list; -1 means no selection.
            row.selectedIndex = row.options.isEmpty() ? -1 : 0;
        }
        rows.append(std::move(row));
    }
    QList<std::shared_ptr<TestDocument>> frames;
    for (const auto& frame : m_frames)
        frames.append(frame ? frame->copy(blank) : nullptr);
    // Only rows are carried over, so the copy starts without handlers. make also joins the copied
    // frames to the new document's log.
    return make(std::move(rows), std::move(frames));
}

QString TestDocument::labelOf(const TestElementRow& row) {
    if (!row.label.isEmpty())
        return row.label;
    // Must come before the name test, since the buttons of a group share one name: "size=S" and
    // "size=L" stay apart where the name alone would not tell them.
    if (row.tag == ElementTag::Input && row.type == "radio")
        return text(row.name) + QLatin1Char('=') + text(row.value);
    if (!row.name.isEmpty())
        return text(row.name);
    if (!row.id.isEmpty())
        return text(row.id);
    return text(row.type);
}

void TestDocument::uncheckGroup(const TestElement& checkedRadio) {
    if (checkedRadio.m_row.name.isEmpty())
        return; // a radio button without a name is a group of its own
    for (const auto& element : m_elements) {
        TestElementRow& other = element->m_row;
        // Changes the row directly, so the buttons that lose their check add no log line and run
        // no Write handlers.
        if (element.get() != &checkedRadio && other.tag == ElementTag::Input && other.type == "radio" &&
            other.name == checkedRadio.m_row.name)
            other.checked = false;
    }
}

QByteArray TestElement::type() {
    return m_row.type;
}

void TestElement::runHandlers(TestEvent event) {
    // Page code may add or remove elements, this one too: it stays alive until the handlers are done.
    const auto self = shared_from_this();
    // Iterates over a copy, because a handler may call on() for this element and change the list.
    // A handler added that way first runs at the next event. One that writes to its own element
    // enters this method again, so it needs a condition that ends the recursion.
    const auto handlers = m_handlers;
    for (const auto& [on, handler] : handlers) {
        if (on == event)
            handler(*m_document, *this);
    }
}

void TestElement::click() {
    // Recorded before the disabled test, so the log shows the attempt even though nothing changes
    // and no handler runs.
    m_document->record(label() + QStringLiteral(".click"));
    if (m_row.disabled)
        return;
    if (m_row.tag == ElementTag::Input && m_row.type == "checkbox") {
        m_row.checked = !m_row.checked;
    } else if (m_row.tag == ElementTag::Input && m_row.type == "radio") {
        m_row.checked = true;
        m_document->uncheckGroup(*this);
    }
    runHandlers(TestEvent::Click);
}

void TestElement::setValue(const QByteArray& value) {
    // The label is taken before the write, as a radio button's label can contain its value:
    // setting "size=L" to M logs "size=L.value=M", and later lines say "size=M".
    m_document->record(label() + QStringLiteral(".value=") + text(value));
    m_row.value = value;
    runHandlers(TestEvent::Write);
}

void TestElement::setChecked(bool checked) {
    m_document->record(label() + (checked ? QStringLiteral(".checked=true") : QStringLiteral(".checked=false")));
    m_row.checked = checked;
    // Unchecking a radio button leaves its group alone, so a group may end up with none checked.
    if (checked && m_row.type == "radio")
        m_document->uncheckGroup(*this);
    runHandlers(TestEvent::Write);
}

void TestElement::setSelectedIndex(int index) {
    // Logs the index as requested, not as stored: 5 on a select with three options logs
    // "selectedIndex=5" but leaves -1 in the row.
    m_document->record(label() + QStringLiteral(".selectedIndex=%1").arg(index));
    // A browser selects nothing for an index outside the options.
    m_row.selectedIndex = (index >= 0 && index < m_row.options.size()) ? index : -1;
    runHandlers(TestEvent::Write);
}

bool TestElement::optionText(int index, QByteArray* text) {
    // On failure *text is left untouched, so the caller has to look at the result first.
    if (index < 0 || index >= m_row.options.size())
        return false;
    *text = m_row.options.at(index);
    return true;
}
