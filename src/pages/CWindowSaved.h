#pragma once

#include "AppSettings.h"
#include "CPage.h"
#include "CsvImport.h"
#include "FormList.h"
#include "Reporter.h"

class QCheckBox;
class QPushButton;

// What the forms list page needs from the program around it: the lock state, the file dialogs,
// the CSV import dialog, the batch dialog, and the main window's handling of new forms and of
// the tree's order.
class FormsListHost {
public:
    virtual ~FormsListHost() = default;
    virtual bool formsLocked() const = 0;
    // The open-file dialog with these filters; false on Cancel. filterIndex is 1-based.
    virtual bool chooseImportFile(QWidget* owner, const QStringList& filters, QString* path, int* filterIndex) = 0;
    // The save-file dialog for an export; false on Cancel.
    virtual bool chooseExportFile(QWidget* owner, QString* path) = 0;
    // The CSV import dialog over the column table; false on Cancel.
    virtual bool chooseCsvImport(QWidget* owner, QList<CsvColumn>& columns, CsvImportSettings& settings) = 0;
    // Forms were appended at the end of the list: their pages and tree items, then the save.
    virtual void formsImported(int added) = 0;
    // "Sort Forms By Name" changed: the tree takes the new order.
    virtual void sortOrderChanged() = 0;
    virtual void openBatchMode(QWidget* owner) = 0;
};

// The forms list page: import and export of forms files, the batch mode and the tree's order.
class CWindowSaved : public CPage {
    Q_OBJECT
public:
    CWindowSaved(AppSettings& settings, FormList& forms, Reporter& reporter, FormsListHost& host,
                 QWidget* parent = nullptr);

    void Import();
    void Export();
    void SortFormsByName();
    void BatchMode();

    // The number of forms the last successful import added.
    int lastImportCount() const { return m_lastImportCount; }

    QPushButton* importButton() const { return m_import; }
    QPushButton* exportButton() const { return m_export; }
    QPushButton* batchButton() const { return m_batch; }
    QCheckBox* sortCheckBox() const { return m_sort; }

private:
    bool refuseWhileLocked();

    AppSettings& m_settings;
    FormList& m_forms;
    Reporter& m_reporter;
    FormsListHost& m_host;
    QString m_path;
    int m_lastImportCount = 0;
    QPushButton* m_import = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_batch = nullptr;
    QCheckBox* m_sort = nullptr;
};
