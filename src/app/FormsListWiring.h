#pragma once

#include "CWindowSaved.h"

#include <QObject>

class CMainWindow;

// The forms list page's link to the main window: the real file dialogs and the CSV import
// dialog, and the main window's commands for imported forms (2022) and the tree's order (389).
class MainWindowFormsList : public QObject, public FormsListHost {
public:
    explicit MainWindowFormsList(CMainWindow& window);

    bool formsLocked() const override;
    bool chooseImportFile(QWidget* owner, const QStringList& filters, QString* path, int* filterIndex) override;
    bool chooseExportFile(QWidget* owner, QString* path) override;
    bool chooseCsvImport(QWidget* owner, QList<CsvColumn>& columns, CsvImportSettings& settings) override;
    void formsImported(int added) override;
    void sortOrderChanged() override;
    void openBatchMode(QWidget* owner) override;

private:
    CMainWindow& m_window;
};
