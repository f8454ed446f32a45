#pragma once

#include "PageModel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// One element of an in-memory page, as a test writes it down.
struct TestElementRow {
    ElementTag tag = ElementTag::Input;
    QByteArray type;
    QByteArray name;
    QByteArray id;
    QByteArray value;
    bool checked = false;
    QList<QByteArray> options; // selects
    int selectedIndex = -1;    // selects
    bool disabled = false;
    QString label; // how the log names the element; see TestDocument::labelOf

    TestElementRow as(const QString& newLabel) const {
        TestElementRow copy = *this;
        copy.label = newLabel;
        return copy;
    }
};

// Builders for the rows of a page table.
TestElementRow Input(const QByteArray& type, const QByteArray& name, const QByteArray& value = {},
                     const QByteArray& id = {});
TestElementRow CheckBox(const QByteArray& name, bool checked, const QByteArray& id = {});
TestElementRow Radio(const QByteArray& name, const QByteArray& value, bool checked, const QByteArray& id = {});
TestElementRow Select(const QByteArray& name, QList<QByteArray> options, int selectedIndex, const QByteArray& id = {});
TestElementRow TextArea(const QByteArray& name, const QByteArray& value = {}, const QByteArray& id = {});
TestElementRow Button(const QByteArray& type, const QByteArray& name, const QByteArray& id = {});

// Everything done to a page and its frames, in order, one line per write, click or wait:
// "user.value=bob", "agree.checked=true", "agree.click", "country.selectedIndex=2", "wait 1000".
using PageLog = std::shared_ptr<QStringList>;

class TestElement;
class TestDocument;

// Page code: runs when the program clicks an element (after a check box or radio button has
// changed, as in a browser) or writes into it (its input and change events), and may change the
// page in any way.
enum class TestEvent { Click, Write };
using TestHandler = std::function<void(TestDocument& page, TestElement& target)>;

// A document of the in-memory page. Click behaviour follows a browser's where the algorithms
// depend on it: a check box toggles, a radio button checks itself and unchecks the rest of its
// group (same name, same document), a disabled element does nothing, and every click is recorded.
// The collections are live: an element that page code adds, removes or moves is met where it
// stands at that moment.
class TestDocument : public Document, public std::enable_shared_from_this<TestDocument> {
public:
    // A frame given as null is a frame whose document cannot be had.
    static std::shared_ptr<TestDocument> make(QList<TestElementRow> elements,
                                              QList<std::shared_ptr<TestDocument>> frames = {});

    QList<ElementPtr> elements(ElementTag tag) override;
    int count(ElementTag tag) override;
    ElementPtr element(ElementTag tag, int index) override;
    int frameCount() override { return int(m_frames.size()); }
    DocumentPtr frameDocument(int index) override;
    void flush() override {}

    // The log shared by this document and all its frames.
    const PageLog& log() const { return m_log; }
    QStringList events() const { return *m_log; }
    void clearLog() { m_log->clear(); }

    // The element with the label (searched in this document, then its frames); null when none.
    std::shared_ptr<TestElement> find(const QString& label) const;
    std::shared_ptr<TestDocument> frame(int index) const { return m_frames.value(index); }

    // Page code of the element with the label (in this document); the element's own code, kept when
    // page code renames it.
    void on(const QString& label, TestEvent event, TestHandler handler);
    // What page code does to the page: a new element after the one with the label (at the end when
    // there is none), and one taken out.
    void insertAfter(const QString& label, TestElementRow row);
    void remove(const QString& label);
    // The same page with its own empty log; with blank, every value, check and selection cleared, as
    // the page looks when it is opened again.
    std::shared_ptr<TestDocument> copy(bool blank) const;

    // The label of a row: its own label, else "name=value" for radio buttons, else the name, else
    // the id, else the type.
    static QString labelOf(const TestElementRow& row);

private:
    friend class TestElement;
    void shareLog(const PageLog& log);
    void record(const QString& event) { m_log->append(event); }
    void uncheckGroup(const TestElement& checkedRadio);

    QList<std::shared_ptr<TestElement>> m_elements;
    QList<std::shared_ptr<TestDocument>> m_frames;
    PageLog m_log = std::make_shared<QStringList>();
};

using TestDocumentPtr = std::shared_ptr<TestDocument>;

class TestElement : public Element, public std::enable_shared_from_this<TestElement> {
public:
    TestElement(TestDocument* document, TestElementRow row) : m_document(document), m_row(std::move(row)) {}

    QByteArray id() override { return m_row.id; }
    bool disabled() override { return m_row.disabled; }
    QByteArray name() override { return m_row.name; }
    QByteArray type() override;
    void click() override;

    QByteArray value() override { return m_row.value; }
    void setValue(const QByteArray& value) override;
    bool checked() override { return m_row.checked; }
    void setChecked(bool checked) override;

    int length() override { return int(m_row.options.size()); }
    int selectedIndex() override { return m_row.selectedIndex; }
    void setSelectedIndex(int index) override;
    bool optionText(int index, QByteArray* text) override;

    const TestElementRow& row() const { return m_row; }
    // For page code: the element as it stands, to rename, retype or change.
    TestElementRow& row() { return m_row; }
    QString label() const { return TestDocument::labelOf(m_row); }

private:
    friend class TestDocument;
    void runHandlers(TestEvent event);

    TestDocument* m_document;
    TestElementRow m_row;
    QList<std::pair<TestEvent, TestHandler>> m_handlers;
};
