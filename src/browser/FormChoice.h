#pragma once

#include "FormList.h"

#include <QByteArray>
#include <QList>

// The New/Select Form dialog as the commands below the widgets see it.

enum class FormDialogMode { Naming, Selection };
// In selection mode: the dialog lists all forms, or only the forms that correspond to the page
// (with a button that switches to all forms and back).
enum class FormDialogList { AllForms, CandidatesOnly };

// What the dialog reads when it opens. It belongs to the main window and outlives a fill: the
// candidates and the current form stay set until the next fill or save changes them.
struct FormChoiceState {
    FormDialogMode mode = FormDialogMode::Selection;
    FormDialogList list = FormDialogList::AllForms;
    int currentFormIndex = -1; // preselected in the all-forms list; -1 preselects the first form
    QList<int> candidates;     // form indexes in list order
};

// The dialog's members after OK.
struct FormDialogAnswer {
    QByteArray typedName;
    QByteArray allFormsChoice;
    QByteArray candidateChoice;
    bool showingAllForms = false;
};

class FormChoiceDialog {
public:
    virtual ~FormChoiceDialog() = default;
    // Shows the dialog over the forms in the state's mode; false when the user cancels.
    virtual bool ask(const FormChoiceState& state, const FormList& forms, FormDialogAnswer* answer) = 0;
};

// The name the user picked in selection mode: from the all-forms list when it was listed from the
// start or switched to, from the candidates otherwise.
QByteArray ChosenFormName(const FormChoiceState& state, const FormDialogAnswer& answer);
