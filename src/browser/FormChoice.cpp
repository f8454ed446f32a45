/*
 * Picks between the dialog's two list selections; an empty choice is passed on unchanged.
 */
#include "FormChoice.h"

QByteArray ChosenFormName(const FormChoiceState& state, const FormDialogAnswer& answer) {
    if (state.list == FormDialogList::AllForms || answer.showingAllForms)
        return answer.allFormsChoice;
    return answer.candidateChoice;
}
