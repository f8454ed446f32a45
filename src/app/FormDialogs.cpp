/*
 * Runs the New/Select Form dialog modally and copies what was typed and chosen into the answer
 * once it is accepted; on Cancel the answer keeps whatever the caller had put there.
 */
#include "FormDialogs.h"

bool WidgetFormDialogs::ask(QWidget* owner, const FormList& forms, const CWindowSavedNew::Setup& setup,
                            Answer* answer) {
    CWindowSavedNew dialog(forms, setup, owner);
    if (owner && !owner->isVisible())
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint); // asked from a hot key while we sit in the tray
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answer->typedName = dialog.typedName();
    answer->allFormsChoice = dialog.allFormsChoice();
    answer->candidateChoice = dialog.candidateChoice();
    answer->showingAllForms = dialog.showingAllForms();
    return true;
}
