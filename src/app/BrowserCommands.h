#pragma once

#include "BrowserAccess.h"
#include "FormChoice.h"
#include "FormList.h"
#include "WebFormCommands.h"

class CMainWindow;
class Waiter;

// "Save web form" and "Fill web form" on the tab the user is looking at.
class BrowserCommands : public WebFormCommands {
public:
    BrowserCommands(CMainWindow& window, BrowserAccess& browsers, Waiter& waiter);

    void CaptureWebForm() override;
    void FillWebForm(FillMode mode, int forcedFormIndex) override;
    void OpenFormPage(int formIndex) override;

    // The tray's "Open browser".
    void OpenBrowser();

    bool busy() const { return m_busy; }
    const FieldList& capturedFields() const { return m_capturedFields; }
    const FormChoiceState& choiceState() const { return m_choice; }

private:
    // True when the command may run; false while another browser command is running.
    bool enter();
    // The fill itself, also the one Go asks for while it runs.
    void fill(FillMode mode, int forcedFormIndex);

    CMainWindow& m_window;
    BrowserAccess& m_browsers;
    Waiter& m_waiter;
    FieldList m_capturedFields;
    FormChoiceState m_choice;
    bool m_busy = false;
};
