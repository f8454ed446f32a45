#pragma once

#include "FillContext.h"
#include "FormChoice.h"
#include "FormList.h"
#include "PageModel.h"

#include <QByteArray>
#include <QList>

// The page a fill works on, as the browser reports it.
struct PageIdentity {
    QByteArray title;
    QByteArray url;
};

enum PageIdentification : qint32 { IdentifyByUrl = 0, IdentifyByTitle = 1 };

// Whether a saved url or title names the page: the url byte for byte, the title as a prefix of the
// page title (a saved title Login fits "Login - Example", not "Please Login"). Both titles empty
// also fit.
bool FormCorrespondsToPage(const QByteArray& formTitle, const QByteArray& formUrl, const PageIdentity& page,
                           qint32 pageIdentification);

// The indexes of the forms that correspond to the page, in list order.
QList<int> FindCandidateForms(const FormList& forms, const PageIdentity& page, qint32 pageIdentification);

// The form to fill the page with and the mode to fill it in; formIndex -1 when the user cancelled.
struct FillChoice {
    int formIndex = -1;
    FillMode mode = FillModeFill;
};

// Recognises the page among the forms and decides which form to use. A forced form (the form whose
// editor the user has open, or the one Go or the batch asks for) wins when it fits the page. Else a
// single candidate is used by its fill action, and the user is asked through the dialog when there
// are several candidates, none, or the one says "No action". The candidates and the current form
// are left in state for the dialog.
FillChoice ChooseFillForm(const FormList& forms, const PageIdentity& page, FillMode requestedMode, int forcedFormIndex,
                          const AppSettings& settings, FormChoiceState& state, FormChoiceDialog& dialog);

// Chooses the form as above and fills the document with it (and submits it, in mode 1). False when
// nothing was filled because the user cancelled or there is no form. *result (when given) says what
// the fill did.
bool FillRecognisedPage(Document& document, const FormList& forms, const PageIdentity& page, FillMode requestedMode,
                        int forcedFormIndex, const FillContext& context, FormChoiceState& state,
                        FormChoiceDialog& dialog, FillResult* result = nullptr);
