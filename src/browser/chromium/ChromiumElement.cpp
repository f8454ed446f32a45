/*
 * Answers reads of an element from what identity() and read() hand back, and turns changes into
 * queued writes on its document. Id, name and type come from identity(), the value, state and
 * options from read(). Either may give null, and the getters then fall back to empty, false, 0 or
 * -1.
 */
#include "ChromiumElement.h"

QByteArray ChromiumElement::id() {
    const auto* s = identity();
    return s ? s->id : QByteArray();
}

QByteArray ChromiumElement::name() {
    const auto* s = identity();
    return s ? s->name : QByteArray();
}

QByteArray ChromiumElement::type() {
    const auto* s = identity();
    return s ? s->type : QByteArray();
}

QByteArray ChromiumElement::value() {
    const auto* s = read();
    return s ? s->value : QByteArray();
}

void ChromiumElement::setValue(const QByteArray& value) {
    m_document->queue(m_list, m_index, ChromiumDocument::SetValue, QString::fromUtf8(value));
}

bool ChromiumElement::checked() {
    const auto* s = read();
    return s && s->checked;
}

void ChromiumElement::setChecked(bool checked) {
    m_document->queue(m_list, m_index, ChromiumDocument::SetChecked, {}, checked ? 1 : 0);
}

int ChromiumElement::length() {
    const auto* s = read();
    return s ? s->length : 0;
}

int ChromiumElement::selectedIndex() {
    const auto* s = read();
    // Without data the answer is -1, because 0 would name the first option.
    return s ? s->selectedIndex : -1;
}

void ChromiumElement::setSelectedIndex(int index) {
    m_document->queue(m_list, m_index, ChromiumDocument::SetSelectedIndex, {}, index);
}

bool ChromiumElement::optionText(int index, QByteArray* text) {
    const auto* s = read();
    // With three texts, index 3 is refused; *text stays untouched whenever false is returned.
    if (!s || index < 0 || index >= s->optionTexts.size()) {
        return false;
    }
    *text = s->optionTexts[index];
    return true;
}
