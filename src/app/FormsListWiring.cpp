/*
 * Turns what the forms list page and the batch mode ask for into file dialogs and main window
 * commands. Commands that concern one form take no index: the form's page is first set as the
 * requested page, then the command runs. The batch also gets its browsers and waiter from here,
 * and its running flag is kept so that a fill in the middle of a batch does not end the window's
 * busy state.
 */
#include "FormsListWiring.h"

#include "CImport.h"
#include "CMainWindow.h"
#include "EventLoopWaiter.h"

#include <QFileDialog>

MainWindowFormsList::MainWindowFormsList(CMainWindow& window) : QObject(&window), m_window(window) {}

bool MainWindowFormsList::formsLocked() const {
    return m_window.formsLocked();
}

bool MainWindowFormsList::chooseImportFile(QWidget* owner, const QStringList& filters, QString* path,
                                           int* filterIndex) {
    // The folder must exist; the file need not (a name that matches nothing imports nothing).
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    if (!path->isEmpty())
        dialog.selectFile(*path);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The filter index counts from 1: the first filter gives 0 + 1 = 1, and a name that is not in
    // the list gives -1 + 1 = 0.
    const QStringList files = dialog.selectedFiles();
    *path = files.isEmpty() ? QString() : files.first();
    *filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

bool MainWindowFormsList::chooseExportFile(QWidget* owner, QString* path) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Dat (*.dat)"), QStringLiteral("All Files (*.*)")});
    // A name typed without a suffix gets one, so "forms" becomes "forms.dat".
    dialog.setDefaultSuffix(QStringLiteral("dat"));
    // An existing file is accepted here without a question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    *path = files.isEmpty() ? QString() : files.first();
    return true;
}

bool MainWindowFormsList::chooseCsvImport(QWidget* owner, QList<CsvColumn>& columns, CsvImportSettings& settings) {
    WidgetCsvImportChoice choice(m_window.reporter(), owner);
    return choice.chooseImport(columns, settings);
}

void MainWindowFormsList::formsImported(int) {
    // The main window makes pages for every form beyond the ones it has pages for.
    m_window.runCommand(CmdImportedForms);
}

void MainWindowFormsList::sortOrderChanged() {
    // Queued, so the tree is rebuilt after the caller has returned to the event loop and not in
    // the middle of its own handler.
    QMetaObject::invokeMethod(
        &m_window, [this] { m_window.runCommand(CmdRebuildForms); }, Qt::QueuedConnection);
}

void MainWindowFormsList::openBatchMode(QWidget* owner) {
    CBatch dialog(m_window.forms(), m_window.settings(), m_window.reporter(), *this, owner);
    dialog.exec();
}

// The command hands back no result, so success is read from the number of forms: with 5 before, 4
// after means deleted, while a refused delete leaves 5 and returns false.
bool MainWindowFormsList::deleteForm(int index) {
    const int before = m_window.forms().count();
    m_window.setRequestedPage(EditorPage(index));
    m_window.runCommand(CmdDeleteWithoutAsking);
    return m_window.forms().count() == before - 1;
}

void MainWindowFormsList::reloadEditorPage(int index) {
    m_window.setRequestedPage(EditorPage(index));
    m_window.runCommand(CmdReloadEditor);
}

void MainWindowFormsList::requestFill(int index, FillMode mode) {
    m_window.requestFill(index, mode);
    // The fill ends its own busy state; the batch still runs.
    if (m_submitRunning)
        m_window.setBrowserCommandRunning(true);
}

// The fallback serves until setBrowsers gives a waiter, and again if it is given null, so callers
// get a usable reference either way.
Waiter& MainWindowFormsList::waiter() {
    static EventLoopWaiter fallback;
    return m_waiter ? *m_waiter : fallback;
}

void MainWindowFormsList::setSubmitRunning(bool running) {
    m_submitRunning = running;
    m_window.setBrowserCommandRunning(running);
}

// The pointers are kept as given and not deleted here; their owner must keep them alive while a
// batch can run.
void MainWindowFormsList::setBrowsers(BrowserSet* browsers, FillTarget* fillTarget, Waiter* waiter) {
    m_browsers = browsers;
    m_fillTarget = fillTarget;
    m_waiter = waiter;
}
