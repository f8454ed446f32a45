#include "EditorPageHost.h"

#include "AppIds.h"
#include "CMainWindow.h"
#include "CUpdateViaImp.h"
#include "WebFormCommands.h"

FormList& EditorPageHost::forms() {
    return m_window.forms();
}

AppSettings& EditorPageHost::settings() {
    return m_window.settings();
}

Reporter& EditorPageHost::reporter() {
    return m_window.reporter();
}

void EditorPageHost::SaveFormsFile() {
    m_window.storage().SaveFormsFile(m_window.forms(), m_window.reporter());
}

void EditorPageHost::formSettingsSaved() {
    // Posted: the tree is rebuilt once the page has finished its Save.
    CMainWindow* window = &m_window;
    QMetaObject::invokeMethod(
        window, [window] { window->runCommand(CmdRebuildForms); }, Qt::QueuedConnection);
}

void EditorPageHost::OpenFormPage(int formIndex) {
    if (WebFormCommands* commands = m_window.webFormCommands())
        commands->OpenFormPage(formIndex);
}

bool EditorPageHost::UpdateFromCsvFile(QWidget* owner, int formIndex, const QString& path) {
    // The values go into the form in memory; the forms file takes them with the next save.
    return RunUpdateFromCsv(owner, m_window.forms().fields(formIndex), path, m_window.settings().selectFieldsBy,
                            m_window.reporter());
}
