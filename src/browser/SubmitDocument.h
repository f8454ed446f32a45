#pragma once

#include "FillContext.h"
#include "FormList.h"
#include "PageModel.h"

// Waits fillSubmitDelayMs, then clicks one button of the document: the one the form marks
// "selected", or the first of its kind when the form marks none of that kind. The kinds are tried in
// order: submit inputs, submit buttons, image inputs, button inputs, plain buttons. At most one
// element is clicked; a document without any of these kinds is not submitted, and a disabled button
// is never clicked (it keeps its place in the order of its kind).
struct SubmitResult {
    bool hadButton = false; // the document holds an element of one of the kinds
    bool clicked = false;
};
SubmitResult SubmitDocument(Document& document, const FormRecord& form, const FillContext& context);
