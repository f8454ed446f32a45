#pragma once

#include "FillContext.h"

// The commands behind the global hot keys, on the live browser.
class WebFormCommands {
public:
    virtual ~WebFormCommands() = default;
    // "Save web form" (hot key 162).
    virtual void CaptureWebForm() = 0;
    // "Fill web form" (FillModeFill, hot key 164) and "Fill and submit" (FillModeFillSubmit, hot
    // key 166); the forced form is the one whose editor page is on show, or -1.
    virtual void FillWebForm(FillMode mode, int forcedFormIndex) = 0;
    // Go on the editor page of a form: opens its page and fills it as its fill action says.
    virtual void OpenFormPage(int formIndex) = 0;
};
