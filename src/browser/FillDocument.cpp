#include "FillDocument.h"

#include "ExactRun.h"
#include "FieldValues.h"
#include "PageKeys.h"
#include "SubmitDocument.h"

#include <QHash>
#include <algorithm>

namespace {

QString text(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}

// One document's fill: the form, the settings and whether this is a frame (the mismatch message
// is worded differently there).
class DocumentFill {
public:
    DocumentFill(Document& document, const FormRecord& form, const FillContext& context, bool inFrame)
        : m_document(document), m_form(form), m_fields(form.fields), m_settings(context.settings), m_context(context),
          m_inFrame(inFrame) {}

    void run() {
        if (m_form.fieldsLinking == LinkByOrder) {
            fillInputsByOrder();
            fillSelectsByOrder();
            fillTextAreasByOrder();
        } else {
            fillInputsByKey();
            fillSelectsByKey();
            fillTextAreasByKey();
        }
    }

private:
    // Key linking: the name, or the id for "By field ID and field type".
    QByteArray elementKey(Element& element) const {
        const ElementKeys keys = PrepareElementKeys(element, m_settings);
        return m_form.fieldsLinking == LinkById ? keys.id : keys.name;
    }
    const CompactText& fieldKey(const FormField& field) const {
        return m_form.fieldsLinking == LinkById ? field.id : field.name;
    }

    static bool inputTypesMatch(const QByteArray& element, const QByteArray& field) {
        if (element == field)
            return true;
        // A page may turn a text input into a password input and back; by key they still pair.
        const auto textLike = [](const QByteArray& t) { return t == FieldType::Text || t == FieldType::Password; };
        return textLike(element) && textLike(field);
    }

    static bool isTextLike(const QByteArray& type) {
        return type == FieldType::Text || type == FieldType::Password || type == FieldType::Hidden || type.isEmpty();
    }

    bool mayWrite(Element& element) const { return !m_settings.fillOnlyEmptyFields || element.value().isEmpty(); }

    // The first field, in field order, of the type (or matching it, for inputs) with the key.
    const FormField* findByKey(const QByteArray& key, const QByteArray& type, bool input) {
        if (m_byKey.isEmpty() && !m_fields.isEmpty()) {
            // Built once per document: a page of many fields would otherwise be searched once per element.
            m_byKey.reserve(m_fields.size());
            for (int i = 0; i < m_fields.size(); ++i)
                m_byKey[fieldKey(m_fields.at(i))].append(i);
        }
        for (int i : m_byKey.value(key)) {
            const FormField& field = m_fields.at(i);
            if (input ? inputTypesMatch(type, field.type) : field.type == type)
                return &field;
        }
        return nullptr;
    }

    // The first field of exactly this type after the 1-based position cursor; its position in *found.
    const FormField* findAfter(const QByteArray& type, int cursor, int* found) {
        if (m_byType.isEmpty() && !m_fields.isEmpty()) {
            for (int i = 0; i < m_fields.size(); ++i)
                m_byType[m_fields.at(i).type].append(i);
        }
        const auto positions = m_byType.constFind(type);
        if (positions == m_byType.cend())
            return nullptr;
        const auto next = std::lower_bound(positions->cbegin(), positions->cend(), cursor);
        if (next == positions->cend())
            return nullptr;
        *found = *next + 1;
        return &m_fields.at(*next);
    }

    void fillCheckBox(Element& element, const FormField& field) {
        element.setChecked(field.value == FieldValue::Checked);
        if (m_settings.useOnClickMethod) {
            // Two clicks run the page's handlers and leave the box as it was set.
            element.click();
            element.click();
        }
    }

    void checkRadio(Element& element) {
        element.setChecked(true);
        if (m_settings.useOnClickMethod)
            element.click();
    }

    void writeText(Element& element, const FormField& field, bool click) {
        element.setValue(field.value);
        if (click && m_settings.useOnClickMethod)
            element.click();
    }

    void fillInputsByKey() {
        for (int i = 0; i < m_document.count(ElementTag::Input); ++i) {
            const ElementPtr element = m_document.element(ElementTag::Input, i);
            if (!element)
                continue;
            const QByteArray type = element->type();
            const FormField* field = findByKey(elementKey(*element), type, true);
            if (!field)
                continue;
            if (isTextLike(type)) {
                if (mayWrite(*element))
                    writeText(*element, *field, false);
            } else if (type == FieldType::CheckBox) {
                if (!(m_settings.fillOnlyEmptyFields && element->checked()))
                    fillCheckBox(*element, *field);
            } else if (type == FieldType::Radio) {
                // The buttons of a group share one saved field: only the one with its value is checked.
                if (element->value() == field->value)
                    checkRadio(*element);
            }
        }
    }

    void fillSelectsByKey() {
        for (int i = 0; i < m_document.count(ElementTag::Select); ++i) {
            const ElementPtr element = m_document.element(ElementTag::Select, i);
            if (!element)
                continue;
            const int length = element->length();
            const FormField* field = findByKey(elementKey(*element), FieldType::Select, false);
            if (!field)
                continue;
            if (m_settings.selectFieldsBy == 1) {
                int n = -1;
                for (int i = 0; i < length && n < 0; ++i) {
                    QByteArray option;
                    if (element->optionText(i, &option) && option == field->value)
                        n = i;
                }
                setSelection(*element, *field, n, length,
                             QStringLiteral("There is no '%1' value in the '%2' field")
                                 .arg(text(field->value), text(field->name)));
            } else {
                setSelection(*element, *field, field->valueNumber, length, optionMissing(*field));
            }
        }
    }

    static QString optionMissing(const FormField& field) {
        return QStringLiteral("There is no option N %1 in the '%2' field")
            .arg(qint64(field.valueNumber) + 1)
            .arg(text(field.name));
    }

    void report(const QString& message) {
        // The user looks at the page while the box is open: let it show what has been written so far.
        m_document.flush();
        m_context.reporter.attention(message);
    }

    void setSelection(Element& element, const FormField& field, int n, int length, const QString& outOfRange) {
        if (n < 0 || n >= length) {
            report(outOfRange);
            return;
        }
        QByteArray shown;
        if (element.optionText(n, &shown) && shown != field.value && !field.value.isEmpty())
            report(mismatch(field, n, shown));
        element.setSelectedIndex(n);
        if (m_settings.useOnClickMethod)
            element.click();
    }

    QString mismatch(const FormField& field, int n, const QByteArray& shown) const {
        const QString pattern =
            m_inFrame
                ? QStringLiteral("For \" %1 \" field option N%2 with value \"%3\" doesn't match the corresponding "
                                 "value \"%4\" in the list.")
                : QStringLiteral("For '%1' field option N %2 with value '%3' doesn't match the corresponding value "
                                 "'%4' in the list.");
        return pattern.arg(text(field.name), QString::number(n + 1), text(shown), text(field.value));
    }

    void fillTextAreasByKey() {
        for (int i = 0; i < m_document.count(ElementTag::TextArea); ++i) {
            const ElementPtr element = m_document.element(ElementTag::TextArea, i);
            if (!element)
                continue;
            const QByteArray key = elementKey(*element);
            if (!mayWrite(*element))
                continue;
            if (const FormField* field = findByKey(key, FieldType::TextArea, false))
                writeText(*element, *field, true);
        }
    }

    // Order linking: the n-th element of a kind takes the n-th saved field of that type. Each kind
    // keeps its own cursor, so a text input never takes a saved password field: the capture stores
    // all text fields before all password fields, and the inputs are met in page order.
    struct Cursors {
        int text = 0, password = 0, hidden = 0, untyped = 0, checkBox = 0, radio = 0, select = 0, textArea = 0;
    };

    int* inputCursor(Cursors& cursors, const QByteArray& type) const {
        if (type == FieldType::Text)
            return &cursors.text;
        if (type == FieldType::Password)
            return &cursors.password;
        if (type == FieldType::Hidden)
            return &cursors.hidden;
        if (type.isEmpty())
            return &cursors.untyped;
        if (type == FieldType::CheckBox)
            return &cursors.checkBox;
        if (type == FieldType::Radio)
            return &cursors.radio;
        return nullptr;
    }

    void fillInputsByOrder() {
        for (int i = 0; i < m_document.count(ElementTag::Input); ++i) {
            const ElementPtr element = m_document.element(ElementTag::Input, i);
            if (!element)
                continue;
            const QByteArray type = element->type();
            int* cursor = inputCursor(m_cursors, type);
            if (!cursor)
                continue;
            int position = 0;
            const FormField* field = findAfter(type, *cursor, &position);
            if (!field)
                continue;
            // An element that is left moves no cursor: the next element of its kind may take the field.
            if (isTextLike(type)) {
                if (mayWrite(*element)) {
                    writeText(*element, *field, false);
                    *cursor = position;
                }
            } else if (type == FieldType::CheckBox) {
                if (!(m_settings.fillOnlyEmptyFields && element->checked())) {
                    fillCheckBox(*element, *field);
                    *cursor = position;
                }
            } else if (element->value() == field->value) { // radio: the group's other buttons wait
                *cursor = position;
                checkRadio(*element);
            }
        }
    }

    void fillSelectsByOrder() {
        for (int i = 0; i < m_document.count(ElementTag::Select); ++i) {
            const ElementPtr element = m_document.element(ElementTag::Select, i);
            if (!element)
                continue;
            const int length = element->length();
            int position = 0;
            const FormField* field = findAfter(FieldType::Select, m_cursors.select, &position);
            if (!field)
                continue;
            m_cursors.select = position;
            setSelection(*element, *field, field->valueNumber, length, optionMissing(*field));
        }
    }

    void fillTextAreasByOrder() {
        for (int i = 0; i < m_document.count(ElementTag::TextArea); ++i) {
            const ElementPtr element = m_document.element(ElementTag::TextArea, i);
            if (!element)
                continue;
            if (!mayWrite(*element))
                continue;
            int position = 0;
            const FormField* field = findAfter(FieldType::TextArea, m_cursors.textArea, &position);
            if (!field)
                continue;
            writeText(*element, *field, true);
            m_cursors.textArea = position;
        }
    }

    Document& m_document;
    const FormRecord& m_form;
    const FieldList& m_fields;
    const AppSettings& m_settings;
    const FillContext& m_context;
    const bool m_inFrame;
    Cursors m_cursors;                      // every document starts from the first saved field of each kind
    QHash<QByteArray, QList<int>> m_byKey;  // field positions by key, in field order
    QHash<QByteArray, QList<int>> m_byType; // and by type
};

// Hands the runs of the document and its frames to runs, in order; false once the page cannot be
// worked on any more (the result says why). held keeps a frame's document for the runs that may
// still go to it after this returns.
bool fillDocument(ExactRuns& runs, Document& document, const DocumentPtr& held, const FormRecord& form, FillMode mode,
                  bool inFrame, FillResult& result) {
    const auto carriedOut = [&document, held, &result](auto&& count) {
        return [&document, held, &result, count]() {
            if (!(result.failure = document.failure()).isEmpty())
                return false;
            count();
            return true;
        };
    };
    document.prepareForWrites();
    if (!runs.run(
            document,
            [&document, held, &form, inFrame](const FillContext& exact) {
                DocumentFill(document, form, exact, inFrame).run();
            },
            carriedOut([&result] { ++result.documents; })))
        return false;

    const int frames = document.frameCount();
    for (int i = 0; i < frames; ++i) {
        DocumentPtr frame = document.frameDocument(i);
        if (!frame) {
            ++result.framesSkipped;
            continue;
        }
        if (!fillDocument(runs, *frame, frame, form, mode, true, result))
            return false;
    }

    if (mode == FillModeFillSubmit) {
        auto submit = std::make_shared<SubmitResult>();
        if (!runs.run(
                document,
                [&document, held, &form, submit](const FillContext& exact) {
                    *submit = SubmitDocument(document, form, exact);
                },
                carriedOut([&result, submit] {
                    result.documentsWithButton += submit->hadButton ? 1 : 0;
                    result.documentsSubmitted += submit->clicked ? 1 : 0;
                })))
            return false;
    }
    return true;
}

} // namespace

FillResult FillDocument(Document& document, const FormRecord& form, FillMode mode, const FillContext& context) {
    FillResult result;
    ExactRuns runs(context);
    if (fillDocument(runs, document, nullptr, form, mode, false, result))
        runs.finish();
    return result;
}
