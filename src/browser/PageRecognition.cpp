/*
 * Matches saved forms against the current page by title or url and fills the page with the one
 * chosen. FillRecognisedPage hands the decision to ChooseFillForm, which tries the forced form,
 * then the matching candidates, then the dialog. The caller's FormChoiceState is rewritten on the
 * way, and the dialog and the lookup of its answer both work from it. A form index of -1 travels
 * back as the sign to fill nothing.
 */
#include "PageRecognition.h"

#include "FillDocument.h"
#include "PageKeys.h"
#include "TextRules.h"

namespace {

bool titleBegins(const QByteArray& pageTitle, const QByteArray& formTitle) {
    // Every title starts with an empty one, so without the first test an untitled form would fit
    // every page.
    return !formTitle.isEmpty() && pageTitle.startsWith(formTitle);
}

// A forced form is used only when its page is named: an empty url or title never fits.
bool forcedFormFits(const FormRecord& form, const PageIdentity& page, qint32 pageIdentification) {
    if (pageIdentification == IdentifyByTitle)
        return titleBegins(page.title, TrimWhiteSpace(form.title));
    const QByteArray url = TrimWhiteSpace(form.url);
    return !url.isEmpty() && url == page.url;
}

// Needs a non-empty list, since the fallback is index 0; ChooseFillForm returns before this when
// there are no forms.
FillChoice askForForm(const FormList& forms, FillMode mode, FormDialogList list, FormChoiceState& state,
                      FormChoiceDialog& dialog) {
    state.list = list;
    FormDialogAnswer answer;
    if (!dialog.ask(state, forms, &answer))
        return {};
    const int index = forms.FindFormByName(ChosenFormName(state, answer));
    // A name that no form carries (an empty choice, a name edited away meanwhile) falls back to the first form.
    return {index >= 0 ? index : 0, mode};
}

} // namespace

bool FormCorrespondsToPage(const QByteArray& formTitle, const QByteArray& formUrl, const PageIdentity& page,
                           qint32 pageIdentification) {
    if (pageIdentification == IdentifyByTitle)
        return titleBegins(page.title, formTitle) || (formTitle.isEmpty() && page.title.isEmpty());
    // Two empty urls are equal and so correspond here, unlike in forcedFormFits.
    return formUrl == page.url;
}

QList<int> FindCandidateForms(const FormList& forms, const PageIdentity& page, qint32 pageIdentification) {
    QList<int> candidates;
    for (int i = 0; i < forms.count(); ++i) {
        const FormRecord& form = forms.at(i);
        if (FormCorrespondsToPage(form.title, form.url, page, pageIdentification))
            candidates.append(i);
    }
    return candidates;
}

FillChoice ChooseFillForm(const FormList& forms, const PageIdentity& page, FillMode requestedMode, int forcedFormIndex,
                          const AppSettings& settings, FormChoiceState& state, FormChoiceDialog& dialog) {
    // Reset before the empty-list return, so state never keeps the candidates of an earlier page.
    state.mode = FormDialogMode::Selection;
    state.currentFormIndex = -1;
    state.candidates = FindCandidateForms(forms, page, settings.pageIdentification);
    if (forms.isEmpty())
        return {};

    FillChoice choice;
    // The range test must come before at(); a negative or too large index simply means no forced
    // form.
    if (forcedFormIndex >= 0 && forcedFormIndex < forms.count() &&
        forcedFormFits(forms.at(forcedFormIndex), page, settings.pageIdentification)) {
        choice = {forcedFormIndex, requestedMode};
    } else if (state.candidates.size() == 1) {
        const int candidate = state.candidates.first();
        // Set before the dialog opens, so it can see the recognised form; it also stays set if the
        // user cancels.
        state.currentFormIndex = candidate;
        switch (forms.at(candidate).fillAction) {
        case FillActionNone:
            choice = askForForm(forms, requestedMode, FormDialogList::AllForms, state, dialog);
            break;
        case FillActionFill:
            // The form's own action outranks requestedMode: a request to fill and submit still
            // only fills here.
            choice = {candidate, FillModeFill};
            break;
        case FillActionFillSubmit:
            choice = {candidate, FillModeFillSubmit};
            break;
        default:
            choice = {candidate, requestedMode};
            break;
        }
    } else {
        // With candidates 2 and 5 the list is CandidatesOnly; with none it is AllForms.
        const FormDialogList list =
            state.candidates.isEmpty() ? FormDialogList::AllForms : FormDialogList::CandidatesOnly;
        choice = askForForm(forms, requestedMode, list, state, dialog);
    }

    if (choice.formIndex >= 0)
        state.currentFormIndex = choice.formIndex;
    return choice;
}

bool FillRecognisedPage(Document& document, const FormList& forms, const PageIdentity& page, FillMode requestedMode,
                        int forcedFormIndex, const FillContext& context, FormChoiceState& state,
                        FormChoiceDialog& dialog, FillResult* result) {
    const FillChoice choice =
        ChooseFillForm(forms, page, requestedMode, forcedFormIndex, context.settings, state, dialog);
    // Covers both a cancelled dialog and an empty list; *result is left untouched.
    if (choice.formIndex < 0)
        return false;
    const FillResult filled = FillDocument(document, forms.at(choice.formIndex), choice.mode, context);
    if (result)
        *result = filled;
    return true;
}
