/*
 * Carries out the commands that join the main window to a browser tab: saving a page as a form,
 * filling a page, opening a form's page and starting the browser. A public command first passes
 * enter and then holds a BusyScope until it returns, because its waits let other events in. Saving
 * reads the tab, asks for a name and updates the form list, the file, the editor pages and the
 * tree in that order. Filling goes through one private routine, which Go also calls while its own
 * command is still running.
 */
#include "BrowserCommands.h"

#include "CMainWindow.h"
#include "CWindowSavedNewItem.h"
#include "CaptureDocument.h"
#include "FillContext.h"
#include "PageRecognition.h"
#include "TextRules.h"

#include <QApplication>
#include <functional>

namespace {

const QString kAttention = QStringLiteral("ATTENTION!");

// The dialog of the main window as the fill's choice sees it.
class WindowFormChoice : public FormChoiceDialog {
public:
    explicit WindowFormChoice(CMainWindow& window) : m_window(window) {}
    // Translates between the two sides: the choice's state becomes the dialog's setup, and the
    // dialog's answer is copied back field by field. When the dialog is cancelled the result is
    // false and *answer is left as it was.
    bool ask(const FormChoiceState& state, const FormList& forms, FormDialogAnswer* answer) override {
        CWindowSavedNew::Setup setup;
        setup.naming = state.mode == FormDialogMode::Naming;
        setup.allFormsList = state.list == FormDialogList::AllForms;
        setup.currentFormIndex = state.currentFormIndex;
        setup.candidates = state.candidates;
        FormDialogs::Answer a;
        if (!m_window.dialogs().ask(&m_window, forms, setup, &a))
            return false;
        answer->typedName = a.typedName;
        answer->allFormsChoice = a.allFormsChoice;
        answer->candidateChoice = a.candidateChoice;
        answer->showingAllForms = a.showingAllForms;
        return true;
    }

private:
    CMainWindow& m_window;
};

// While a browser command runs (its waits let events through), the user cannot reach the main
// window or the tray menu, so that nothing changes the forms under the command's feet.
class BusyScope {
public:
    // Sets two flags with different readers: m_busy turns away another browser command in enter,
    // and the window's flag turns away toolbar, tray and hot-key commands. The destructor clears
    // both, so an early return in a command cannot leave them set.
    BusyScope(bool& busy, CMainWindow& window) : m_busy(busy), m_window(window) {
        m_busy = true;
        m_window.setBrowserCommandRunning(true);
    }
    ~BusyScope() {
        m_window.setBrowserCommandRunning(false);
        m_busy = false;
    }

private:
    bool& m_busy;
    CMainWindow& m_window;
};

} // namespace

BrowserCommands::BrowserCommands(CMainWindow& window, BrowserAccess& browsers, Waiter& waiter)
    : m_window(window), m_browsers(browsers), m_waiter(waiter) {}

// Only tests the flag; the caller sets it with a BusyScope straight afterwards. A refused command
// beeps and is dropped, not queued.
bool BrowserCommands::enter() {
    if (!m_busy)
        return true;
    QApplication::beep();
    return false;
}

void BrowserCommands::CaptureWebForm() {
    if (!enter())
        return;
    BusyScope scope(m_busy, m_window);
    Reporter& reporter = m_window.reporter();
    FormList& forms = m_window.forms();
    const AppSettings& settings = m_window.settings();

    if (!m_window.ConfirmLeavePage())
        return;
    if (m_window.formsLocked()) {
        reporter.message(kAttention, QString(), QStringLiteral("You need to unlock Forms"), ReportIcon::Message);
        return;
    }
    // The fields of the previous capture are kept until here, so a command stopped by the question
    // or the lock above leaves them in place.
    m_capturedFields.clear();
    m_choice.candidates.clear();
    const TargetPagePtr page = m_browsers.FindTargetBrowser(TargetPurpose::Save, reporter);
    if (!page)
        return;
    const QByteArray title = page->title();
    const QByteArray url = page->url();

    m_window.bringForward();
    m_window.BuildNavigationTree(TreeVariant::FormsShown);
    m_choice.mode = FormDialogMode::Naming;

    // A tab without a document still goes on to the naming dialog; the form is then stored with no
    // fields.
    if (const DocumentPtr document = page->document())
        CaptureDocument(*document, settings, m_capturedFields);

    CWindowSavedNew::Setup naming;
    naming.naming = true;
    int index = -1;
    bool overwritten = false;
    // Comes round again after an empty name or a refused overwrite, and ends with a stored form or
    // a cancelled dialog.
    for (;;) {
        FormDialogs::Answer answer;
        if (!m_window.dialogs().ask(&m_window, forms, naming, &answer))
            return; // nothing stored; the buffer keeps its fields
        const QByteArray name = TrimBlanks(answer.typedName);
        if (name.isEmpty()) {
            reporter.message(kAttention, QString(),
                             QStringLiteral("This name is incorrect. Please, enter another name."),
                             ReportIcon::Message);
            continue;
        }
        // Saving over a form takes the name as typed, byte for byte: a name that differs only in
        // letter case is saved as a form of its own.
        const int existing = forms.FindFormByExactName(name);
        if (existing >= 0) {
            if (!reporter.question(QStringLiteral("Warning"), QString(),
                                   QStringLiteral("This name is already used. Are you sure want to overwrite"),
                                   ReportIcon::Question))
                continue;
            // Overwriting replaces the fields alone: the title, address and fill action stored
            // with the existing form stay as they were.
            forms.fields(existing) = m_capturedFields;
            index = existing;
            overwritten = true;
            break;
        }
        index = forms.AddForm(name, title, url, settings.defaultFillAction, settings.defaultFieldsLinking);
        forms.fields(index) = m_capturedFields;
        break;
    }

    m_window.storage().SaveFormsFile(forms, reporter);
    if (overwritten) {
        // The slot is null while the form's editor page has not been created, and then there is
        // nothing to reload.
        if (index < m_window.editorPages().size() && m_window.editorPages().at(index))
            m_window.editorPages().at(index)->ReloadFromForms();
    } else {
        m_window.registerEditorPage(index);
    }
    m_window.BuildNavigationTree(TreeVariant::Forms);
    m_window.SelectPage(EditorPage(index));
    m_window.ShowPage(EditorPage(index));
}

void BrowserCommands::FillWebForm(FillMode mode, int forcedFormIndex) {
    if (!enter())
        return;
    BusyScope scope(m_busy, m_window);
    fill(mode, forcedFormIndex);
}

// Expects the caller to hold the BusyScope already. It does not call enter itself, since a fill
// requested by Go would then be refused by Go's own command. A forcedFormIndex of -1 forces no
// form.
void BrowserCommands::fill(FillMode mode, int forcedFormIndex) {
    Reporter& reporter = m_window.reporter();
    const FormList& forms = m_window.forms();

    if (!m_window.ConfirmLeavePage())
        return;
    // The lock decides the message when both conditions hold: enciphered forms are not loaded at
    // start, so the list can be empty merely because it is locked.
    if (m_window.formsLocked() || forms.isEmpty()) {
        reporter.message(kAttention, QString(),
                         m_window.formsLocked() ? QStringLiteral("You need to unlock Forms")
                                                : QStringLiteral("Forms list is empty"),
                         ReportIcon::Message);
        return;
    }
    const TargetPagePtr target = m_browsers.FindTargetBrowser(TargetPurpose::Fill, reporter);
    if (!target)
        return;
    PageIdentity page;
    page.title = target->title();
    page.url = target->url();
    const DocumentPtr document = target->document();
    if (!document)
        return;
    WindowFormChoice dialog(m_window);
    const FillContext context{m_window.settings(), reporter, m_waiter};
    FillResult result;
    FillRecognisedPage(*document, forms, page, mode, forcedFormIndex, context, m_choice, dialog, &result);
    // Done for a failed fill too, before the failure is reported.
    document->flush();
    if (!result.failure.isEmpty())
        reporter.error(QStringLiteral("The page could not be filled: %1.").arg(result.failure));
}

namespace {

// What Go asks of the program around it: the fill runs with the form Go was pressed on.
class WindowGoHost : public GoHost {
public:
    WindowGoHost(CMainWindow& window, std::function<void(int)> fill) : m_window(window), m_fill(std::move(fill)) {}
    void minimizeMainWindow() override { m_window.showMinimized(); }
    void requestFill(int mode) override { m_fill(mode); }

private:
    CMainWindow& m_window;
    std::function<void(int)> m_fill;
};

} // namespace

void BrowserCommands::OpenFormPage(int formIndex) {
    if (!enter())
        return;
    BusyScope scope(m_busy, m_window);
    const FormList& forms = m_window.forms();
    if (formIndex < 0 || formIndex >= forms.count())
        return;
    // Refers into the live list for as long as the browser steps run, so it relies on the
    // BusyScope to keep the window's commands from changing the forms meanwhile.
    const FormRecord& form = forms.at(formIndex);
    const AppSettings& settings = m_window.settings();
    // Go's mode 1 fills and submits, and other values only fill. The form is fixed to formIndex,
    // whichever editor page is on show.
    WindowGoHost host(m_window,
                      [this, formIndex](int mode) { fill(mode == 1 ? FillModeFillSubmit : FillModeFill, formIndex); });
    m_browsers.OpenFormPage(form.url, settings.afterGoAction, settings.minimizeAfterGo, GoFillMode(form.fillAction),
                            host, m_waiter, m_window.reporter());
}

void BrowserCommands::OpenBrowser() {
    if (!enter())
        return;
    BusyScope scope(m_busy, m_window);
    QString error;
    if (!m_browsers.OpenBrowser(&error))
        m_window.reporter().error(error);
}
