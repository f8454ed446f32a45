/*
 * Records the state of a page's form controls as a flat list of fields, frames included. Each
 * document is walked once per kind of element, and every field goes to the end of the caller's
 * buffer, which is never cleared here. Inputs are the exception: some are appended as they are
 * met, while the rest wait in a second list that is then gone through once for each kind. That
 * gives a fixed order between kinds and page order within a kind.
 */
#include "CaptureDocument.h"

#include "FieldValues.h"
#include "PageKeys.h"

namespace {

// The number and the option list keep their defaults; only selects fill them in afterwards.
FormField makeField(const QByteArray& type, const ElementKeys& keys, const QByteArray& value) {
    FormField field;
    field.type = type;
    field.name = keys.name;
    field.id = keys.id;
    field.value = value;
    return field;
}

// An input that is neither one of these nor a check box or radio button is left out of the
// capture. A type added here also needs a pass of its own in CaptureDocument(), or its fields are
// held back and then dropped.
bool isListedInputType(const QByteArray& type) {
    return type == FieldType::Text || type == FieldType::Password || type == FieldType::Hidden ||
           type == FieldType::Submit || type == FieldType::Image || type == FieldType::Button || type.isEmpty();
}

bool isInputButtonType(const QByteArray& type) {
    return type == FieldType::Submit || type == FieldType::Image || type == FieldType::Button;
}

// Appends the listed inputs whose type passes the filter, in document order.
template <typename Filter> void appendListed(const FieldList& listed, FieldList& buffer, Filter filter) {
    for (const FormField& field : listed) {
        if (filter(field.type))
            buffer.append(field);
    }
}

void captureInputs(Document& document, const AppSettings& settings, FieldList& buffer, FieldList& listed) {
    for (const ElementPtr& element : document.elements(ElementTag::Input)) {
        const QByteArray type = element->type();
        if (type == FieldType::CheckBox) {
            const ElementKeys keys = PrepareElementKeys(*element, settings);
            // Unlike a radio button, a check box is kept when it is off too. The field holds its
            // state, not the element's own value.
            buffer.append(makeField(type, keys, element->checked() ? FieldValue::Checked : FieldValue::Unchecked));
        } else if (type == FieldType::Radio) {
            // Only the checked button of a group is kept: its value is what the group is filled with.
            if (element->checked())
                buffer.append(makeField(type, PrepareElementKeys(*element, settings), element->value()));
        } else if (isListedInputType(type)) {
            listed.append(makeField(type, PrepareElementKeys(*element, settings), element->value()));
        }
    }
}

void captureButtons(Document& document, const AppSettings& settings, FieldList& buffer) {
    for (const ElementPtr& element : document.elements(ElementTag::Button)) {
        const QByteArray type = element->type();
        if (type != FieldType::Submit && type != FieldType::Button)
            continue;
        const ElementKeys keys = PrepareElementKeys(*element, settings);
        // A button element with neither key is skipped; input buttons are not put through this
        // test and are kept even without keys.
        if (keys.id.isEmpty() && keys.name.isEmpty())
            continue;
        buffer.append(makeField(type, keys, FieldValue::NotSelected));
    }
}

void captureSelects(Document& document, const AppSettings& settings, FieldList& buffer) {
    for (const ElementPtr& element : document.elements(ElementTag::Select)) {
        const int length = element->length();
        const ElementKeys keys = PrepareElementKeys(*element, settings);
        const int selected = element->selectedIndex();
        QByteArray text;
        if (selected < 0 || !element->optionText(selected, &text))
            continue; // nothing selected: there is no value to keep
        FormField field = makeField(FieldType::Select, keys, text);
        // The index counts from 0 and matches the option list below: with the second of three
        // options selected, the number is 1 and the value is the text at place 1.
        field.valueNumber = selected;
        if (settings.fullDropDownList) {
            field.options.reserve(length);
            for (int i = 0; i < length; ++i) {
                QByteArray option;
                element->optionText(i, &option); // an option that cannot be read keeps its place, empty
                field.options.append(option);
            }
        }
        buffer.append(std::move(field));
    }
}

void captureTextAreas(Document& document, const AppSettings& settings, FieldList& buffer) {
    for (const ElementPtr& element : document.elements(ElementTag::TextArea))
        buffer.append(makeField(element->type(), PrepareElementKeys(*element, settings), element->value()));
}

} // namespace

void CaptureDocument(Document& document, const AppSettings& settings, FieldList& buffer) {
    // Text-like inputs and input buttons are held back and appended by kind, after the check boxes
    // and radio buttons that are appended as they are met.
    FieldList listed;
    // Inputs met as password, check box, text end up in the buffer as check box, text, password.
    captureInputs(document, settings, buffer, listed);

    appendListed(listed, buffer, [](const QByteArray& t) { return t == FieldType::Text; });
    appendListed(listed, buffer, [](const QByteArray& t) { return t == FieldType::Password; });
    for (const FormField& field : listed) {
        if (isInputButtonType(field.type)) {
            FormField button = field;
            // The value read from the page is replaced in a copy, so a captured input button
            // starts as not selected, just as a button element does.
            button.value = FieldValue::NotSelected;
            buffer.append(std::move(button));
        }
    }

    captureButtons(document, settings, buffer);
    captureSelects(document, settings, buffer);
    captureTextAreas(document, settings, buffer);

    appendListed(listed, buffer, [](const QByteArray& t) { return t == FieldType::Hidden; });
    appendListed(listed, buffer, [](const QByteArray& t) { return t.isEmpty(); });
    // Every held field has been appended by now; emptying the list keeps its fields from staying
    // around while the frames below are captured.
    listed.clear();

    const int frames = document.frameCount();
    for (int i = 0; i < frames; ++i) {
        // A frame without a document to offer is skipped. The others add to the same buffer, so a
        // frame's fields follow all those of its parent, and the fields of its own nested frames
        // come before the next sibling's.
        if (DocumentPtr frame = document.frameDocument(i))
            CaptureDocument(*frame, settings, buffer);
    }
}
