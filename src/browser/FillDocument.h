#pragma once

#include "FillContext.h"
#include "FormList.h"
#include "PageModel.h"

// Writes the saved form into the document: inputs, then selects, then text areas, paired with the
// saved fields by the form's fields linking; then each frame in order, completely (its own frames
// and, in mode 1, its submission) before the next. In mode 1 the document is submitted last, so a
// frame is submitted before the document that holds it. Every document is filled exactly as a fill
// that waits for each write and click would fill it, whatever the page's handlers change meanwhile.
// Stops when the page cannot be worked on any more (the result says why).
FillResult FillDocument(Document& document, const FormRecord& form, FillMode mode, const FillContext& context);
