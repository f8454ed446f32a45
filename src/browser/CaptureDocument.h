#pragma once

#include "AppSettings.h"
#include "FormList.h"
#include "PageModel.h"

// Appends every input, select, text area and button of the document to the capture buffer, then
// does the same for the document of every frame, depth first. The order within one document is fixed
// (check boxes and checked radio buttons, text, password, input buttons, button elements, selects,
// text areas, hidden inputs, inputs without a type) because the order linking pairs fields by it.
void CaptureDocument(Document& document, const AppSettings& settings, FieldList& buffer);
