// The New, Duplicate and Delete form commands of the main window.
#include "CMainWindow.h"
#include "CWindowLeftPanel.h"
#include "CWindowSavedNewItem.h"
#include "TextRules.h"

namespace {

const QString kAttention = QStringLiteral("ATTENTION!");
const QString kUnlock = QStringLiteral("You need to unlock Forms");
const QString kEmpty = QStringLiteral("Forms list is empty");
const QString kNameUsed = QStringLiteral("This name is already used. Please, enter another name.");
const QString kNameIncorrect = QStringLiteral("This name is incorrect. Please, enter another name.");

} // namespace

// Asks for the name of a new form until it is acceptable or the user cancels. Duplicate trims
// first and then looks for the name; New looks for the name as typed and then trims.
bool CMainWindow::nameLoopForNewForm(QByteArray* name, bool trimFirst) {
    CWindowSavedNew::Setup setup;
    setup.naming = true;
    for (;;) {
        FormDialogs::Answer answer;
        if (!m_dialogs.ask(this, m_forms, setup, &answer))
            return false;
        const QByteArray trimmed = TrimBlanks(answer.typedName);
        if (trimFirst) {
            if (trimmed.isEmpty()) {
                m_reporter.message(kAttention, QString(), kNameIncorrect, ReportIcon::Message);
                continue;
            }
            if (m_forms.containsName(trimmed)) {
                m_reporter.message(kAttention, QString(), kNameUsed, ReportIcon::Message);
                continue;
            }
        } else {
            // New looks at the text as typed: " Login " next to "Login" is accepted and stored
            // trimmed.
            if (m_forms.containsName(answer.typedName)) {
                m_reporter.message(kAttention, QString(), kNameUsed, ReportIcon::Message);
                continue;
            }
            if (trimmed.isEmpty()) {
                m_reporter.message(kAttention, QString(), kNameIncorrect, ReportIcon::Message);
                continue;
            }
        }
        *name = trimmed;
        return true;
    }
}

void CMainWindow::CreateNewForm() {
    if (!ConfirmLeavePage()) {
        releaseButton(CmdNew);
        return;
    }
    if (formsLocked()) {
        m_reporter.message(kAttention, QString(), kUnlock, ReportIcon::Message);
        return;
    }
    pressButton(CmdNew);
    BuildNavigationTree(TreeVariant::Forms);
    QByteArray name;
    if (nameLoopForNewForm(&name, false)) {
        const int n = m_forms.AddForm(name, QByteArray(), QByteArray(), m_settings.defaultFillAction,
                                      m_settings.defaultFieldsLinking);
        registerEditorPage(n);
        BuildNavigationTree(TreeVariant::Forms);
        SelectPage(EditorPage(n));
        ShowPage(EditorPage(n));
        m_storage.SaveFormsFile(m_forms, m_reporter);
    }
    releaseButton(CmdNew);
}

void CMainWindow::DuplicateForm() {
    if (!ConfirmLeavePage())
        return;
    if (formsLocked() || m_forms.isEmpty()) {
        m_reporter.message(kAttention, QString(), formsLocked() ? kUnlock : kEmpty, ReportIcon::Message);
        return;
    }
    pressButton(CmdDuplicate);
    const int source = formOnShow();
    if (source < 0) {
        releaseButton(CmdDuplicate);
        m_reporter.message(kAttention, QString(), QStringLiteral("Please, select the form you want to duplicate."),
                           ReportIcon::Message);
        return;
    }
    const QString question =
        QStringLiteral("Are you sure you want to duplicate '%1' form?").arg(QString::fromUtf8(m_forms.name(source)));
    if (!m_reporter.question(QStringLiteral("Warning"), QString(), question, ReportIcon::Question)) {
        releaseButton(CmdDuplicate);
        return;
    }
    QByteArray name;
    if (!nameLoopForNewForm(&name, true))
        return; // the button stays pressed until another command presses its own
    const int n = m_forms.AddForm(name, QByteArray(), QByteArray(), m_settings.defaultFillAction,
                                  m_settings.defaultFieldsLinking);
    CWindowSavedNewItem* page = registerEditorPage(n);
    m_forms.CopyFormContents(n, source);
    page->ReloadFromForms();
    BuildNavigationTree(TreeVariant::Forms);
    SelectPage(EditorPage(n));
    ShowPage(EditorPage(n));
    m_storage.SaveFormsFile(m_forms, m_reporter);
}

void CMainWindow::DeleteForm(bool ask) {
    if (!ConfirmLeavePage())
        return;
    if (formsLocked() || m_forms.isEmpty()) {
        m_reporter.message(kAttention, QString(), formsLocked() ? kUnlock : kEmpty, ReportIcon::Message);
        return;
    }
    if (ask)
        pressButton(CmdDelete);
    const int i = formOnShow();
    if (i < 0) {
        releaseButton(CmdDelete);
        m_reporter.message(kAttention, QString(), QStringLiteral("Please, select the form you want to delete."),
                           ReportIcon::Message);
        return;
    }
    if (ask) {
        const QString question =
            QStringLiteral("Are you sure you want to delete '%1' form?").arg(QString::fromUtf8(m_forms.name(i)));
        if (!m_reporter.question(QStringLiteral("Warning"), QString(), question, ReportIcon::Question)) {
            releaseButton(CmdDelete);
            return;
        }
    }
    const int p = m_requestedPage;
    ShowPage(PageNumber(p - 1)); // the previous form's page, or the forms list for the first form

    // The page of form i goes; the later pages move down one number with their forms.
    CWindowSavedNewItem* removed = m_editorPages.takeAt(i);
    m_pages.remove(PageFirstEditor + i);
    if (m_currentPage == PageFirstEditor + i)
        m_currentPage = PageNone;
    delete removed;
    m_forms.RemoveForm(i);
    for (int k = i; k < m_editorPages.size(); ++k) {
        m_pages.remove(PageFirstEditor + k + 1);
        if (CWindowSavedNewItem* moved = m_editorPages.at(k)) {
            moved->setFormIndex(k);
            m_pages.insert(PageFirstEditor + k, moved);
        }
    }

    BuildNavigationTree(TreeVariant::Forms);
    // The form that took its place, else the one before it, else the forms list.
    const PageNumber next = i < m_forms.count() ? EditorPage(i) : PageNumber(PageFormsList + i);
    SelectPage(next);
    ShowPage(next);
    if (ask)
        releaseButton(CmdDelete);
    m_storage.SaveFormsFile(m_forms, m_reporter);
}
