#include "FormsListWiring.h"

#include "CImport.h"
#include "CMainWindow.h"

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
    dialog.setDefaultSuffix(QStringLiteral("dat"));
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
    QMetaObject::invokeMethod(
        &m_window, [this] { m_window.runCommand(CmdRebuildForms); }, Qt::QueuedConnection);
}

void MainWindowFormsList::openBatchMode(QWidget*) {}
