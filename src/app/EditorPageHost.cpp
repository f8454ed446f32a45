#include "EditorPageHost.h"

#include "AppIds.h"
#include "CMainWindow.h"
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
