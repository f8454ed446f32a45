#include "TestPage.h"

namespace {

TestElementSpec row(ElementTag tag, const QByteArray& type, const QByteArray& name, const QByteArray& id) {
    TestElementSpec spec;
    spec.tag = tag;
    spec.type = type;
    spec.name = name;
    spec.id = id;
    return spec;
}

QString text(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}

bool keepsValueWhenBlank(const TestElementSpec& spec) {
    // A radio button's value says which button it is, a button's value is its caption.
    static const QList<QByteArray> kept = {"radio", "checkbox", "submit", "image", "button", "reset"};
    return spec.tag == ElementTag::Input && kept.contains(spec.type);
}

} // namespace

TestElementSpec Input(const QByteArray& type, const QByteArray& name, const QByteArray& value, const QByteArray& id) {
    TestElementSpec spec = row(ElementTag::Input, type, name, id);
    spec.value = value;
    return spec;
}

TestElementSpec CheckBox(const QByteArray& name, bool checked, const QByteArray& id) {
    TestElementSpec spec = row(ElementTag::Input, "checkbox", name, id);
    spec.value = "on";
    spec.checked = checked;
    return spec;
}

TestElementSpec Radio(const QByteArray& name, const QByteArray& value, bool checked, const QByteArray& id) {
    TestElementSpec spec = row(ElementTag::Input, "radio", name, id);
    spec.value = value;
    spec.checked = checked;
    return spec;
}

TestElementSpec Select(const QByteArray& name, QList<QByteArray> options, int selectedIndex, const QByteArray& id) {
    TestElementSpec spec = row(ElementTag::Select, "select-one", name, id);
    spec.options = std::move(options);
    spec.selectedIndex = selectedIndex;
    return spec;
}

TestElementSpec TextArea(const QByteArray& name, const QByteArray& value, const QByteArray& id) {
    TestElementSpec spec = row(ElementTag::TextArea, "textarea", name, id);
    spec.value = value;
    return spec;
}

TestElementSpec Button(const QByteArray& type, const QByteArray& name, const QByteArray& id) {
    return row(ElementTag::Button, type, name, id);
}

std::shared_ptr<TestDocument> TestDocument::make(QList<TestElementSpec> elements,
                                                 QList<std::shared_ptr<TestDocument>> frames) {
    auto document = std::make_shared<TestDocument>();
    for (TestElementSpec& spec : elements)
        document->m_elements.append(std::make_shared<TestElement>(document.get(), std::move(spec)));
    document->m_frames = std::move(frames);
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
        if (element->m_spec.tag == tag)
            out.append(element);
    }
    return out;
}

DocumentPtr TestDocument::frameDocument(int index) {
    return m_frames.value(index);
}

std::shared_ptr<TestElement> TestDocument::find(const QString& label) const {
    for (const auto& element : m_elements) {
        if (element->label() == label)
            return element;
    }
    for (const auto& frame : m_frames) {
        if (frame) {
            if (auto found = frame->find(label))
                return found;
        }
    }
    return nullptr;
}

std::shared_ptr<TestDocument> TestDocument::copy(bool blank) const {
    QList<TestElementSpec> specs;
    for (const auto& element : m_elements) {
        TestElementSpec spec = element->m_spec;
        if (blank) {
            if (!keepsValueWhenBlank(spec))
                spec.value.clear();
            spec.checked = false;
            spec.selectedIndex = spec.options.isEmpty() ? -1 : 0;
        }
        specs.append(std::move(spec));
    }
    QList<std::shared_ptr<TestDocument>> frames;
    for (const auto& frame : m_frames)
        frames.append(frame ? frame->copy(blank) : nullptr);
    return make(std::move(specs), std::move(frames));
}

QString TestDocument::labelOf(const TestElementSpec& spec) {
    if (!spec.label.isEmpty())
        return spec.label;
    if (spec.tag == ElementTag::Input && spec.type == "radio")
        return text(spec.name) + QLatin1Char('=') + text(spec.value);
    if (!spec.name.isEmpty())
        return text(spec.name);
    if (!spec.id.isEmpty())
        return text(spec.id);
    return text(spec.type);
}

void TestDocument::uncheckGroup(const TestElement& checkedRadio) {
    if (checkedRadio.m_spec.name.isEmpty())
        return; // a radio button without a name is a group of its own
    for (const auto& element : m_elements) {
        TestElementSpec& other = element->m_spec;
        if (element.get() != &checkedRadio && other.tag == ElementTag::Input && other.type == "radio" &&
            other.name == checkedRadio.m_spec.name)
            other.checked = false;
    }
}

QByteArray TestElement::type() {
    return m_spec.type;
}

void TestElement::click() {
    m_document->record(label() + QStringLiteral(".click"));
    if (m_spec.tag != ElementTag::Input)
        return;
    if (m_spec.type == "checkbox") {
        m_spec.checked = !m_spec.checked;
    } else if (m_spec.type == "radio") {
        m_spec.checked = true;
        m_document->uncheckGroup(*this);
    }
}

void TestElement::setValue(const QByteArray& value) {
    m_document->record(label() + QStringLiteral(".value=") + text(value));
    m_spec.value = value;
}

void TestElement::setChecked(bool checked) {
    m_document->record(label() + (checked ? QStringLiteral(".checked=true") : QStringLiteral(".checked=false")));
    m_spec.checked = checked;
    if (checked && m_spec.type == "radio")
        m_document->uncheckGroup(*this);
}

void TestElement::setSelectedIndex(int index) {
    m_document->record(label() + QStringLiteral(".selectedIndex=%1").arg(index));
    // A browser selects nothing for an index outside the options.
    m_spec.selectedIndex = (index >= 0 && index < m_spec.options.size()) ? index : -1;
}

bool TestElement::optionText(int index, QByteArray* text) {
    if (index < 0 || index >= m_spec.options.size())
        return false;
    *text = m_spec.options.at(index);
    return true;
}
