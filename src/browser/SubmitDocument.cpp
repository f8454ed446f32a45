/*
 * Presses one button of a filled page. SubmitDocument flushes the document, waits the configured
 * delay and hands over to a DocumentSubmit, which goes through a fixed list of passes, one per
 * element tag and type. A pass walks the elements in page order and clicks the first enabled one
 * that the form's marks allow, which ends the run. An ordinal shared between passes of one type
 * lets a mark be matched by position.
 */
#include "SubmitDocument.h"

#include "FieldValues.h"
#include "PageKeys.h"

namespace {

struct SubmitPass {
    ElementTag tag;
    // Held by reference, so the type must outlive the pass.
    const QByteArray& type;
    bool continuesCounter; // the ordinal runs on from the previous pass (input and button elements of one type)
};

class DocumentSubmit {
public:
    DocumentSubmit(Document& document, const FormRecord& form, const AppSettings& settings)
        : m_document(document), m_form(form), m_settings(settings) {}

    SubmitResult run() {
        const SubmitPass passes[] = {
            {ElementTag::Input, FieldType::Submit, false}, {ElementTag::Button, FieldType::Submit, true},
            {ElementTag::Input, FieldType::Image, false},  {ElementTag::Input, FieldType::Button, false},
            {ElementTag::Button, FieldType::Button, true},
        };
        // Passes of one type share a single numbering: with two submit inputs on the page, the
        // first submit button gets ordinal 3, since its pass does not reset the count.
        int ordinal = 0;
        for (const SubmitPass& pass : passes) {
            if (!pass.continuesCounter)
                ordinal = 0;
            if (runPass(pass, ordinal)) {
                m_result.clicked = true;
                break;
            }
        }
        return m_result;
    }

private:
    bool runPass(const SubmitPass& pass, int& ordinal) {
        const int marked = markedCount(pass.type);
        for (int i = 0; i < m_document.count(pass.tag); ++i) {
            const ElementPtr element = m_document.element(pass.tag, i);
            if (!element || element->type() != pass.type)
                continue;
            // Counted before the disabled check, so a disabled first button still takes 1 and the
            // next one is 2.
            const int k = ++ordinal;
            m_result.hadButton = true;
            // A disabled button sends nothing when clicked: it is passed over, keeping its place.
            if (element->disabled())
                continue;
            // Without a marked button of this kind the first one on the page is pressed.
            if (m_form.fields.isEmpty() || marked == 0 || fitsMarkedField(*element, pass.type, k)) {
                element->click();
                return true;
            }
        }
        return false;
    }

    int markedCount(const QByteArray& type) const {
        int count = 0;
        for (const FormField& field : m_form.fields) {
            if (field.type == type && field.value == FieldValue::Selected)
                ++count;
        }
        return count;
    }

    // Walks the form's fields of this type, counting unmarked ones too, so that m is a field's
    // position just as k is the element's. With two submit fields and only the second marked,
    // linking by order accepts k = 2 alone; if that element is disabled, no neighbour is pressed
    // in its place.
    bool fitsMarkedField(Element& element, const QByteArray& type, int k) const {
        // Prepared only when the form marks a field of this type; the caller's test stops earlier
        // otherwise.
        const ElementKeys keys = PrepareElementKeys(element, m_settings);
        int m = 0;
        for (const FormField& field : m_form.fields) {
            if (field.type != type)
                continue;
            ++m;
            if (field.value != FieldValue::Selected)
                continue;
            switch (m_form.fieldsLinking) {
            case LinkByOrder:
                if (m == k)
                    return true;
                break;
            case LinkById:
                if (field.id == keys.id)
                    return true;
                break;
            default:
                if (field.name == keys.name)
                    return true;
                break;
            }
        }
        return false;
    }

    Document& m_document;
    const FormRecord& m_form;
    const AppSettings& m_settings;
    SubmitResult m_result;
};

} // namespace

SubmitResult SubmitDocument(Document& document, const FormRecord& form, const FillContext& context) {
    // The page shows the filled values for the whole delay.
    document.flush();
    context.waiter.wait(context.settings.fillSubmitDelayMs);
    const SubmitResult result = DocumentSubmit(document, form, context.settings).run();
    document.flush();
    return result;
}
