#pragma once

// The commands behind the global hot keys, on the live browser.
class WebFormCommands {
public:
    virtual ~WebFormCommands() = default;
    // "Save web form" (hot key 162).
    virtual void CaptureWebForm() = 0;
    // "Fill web form" (mode 0, hot key 164) and "Fill and submit" (mode 1, hot key 166); the
    // forced form is the one whose editor page is on show, or -1.
    virtual void FillWebForm(int mode, int forcedFormIndex) = 0;
};
