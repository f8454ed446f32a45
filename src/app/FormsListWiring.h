#pragma once

#include "CBatch.h"
#include "CWindowSaved.h"

#include <QObject>

class CMainWindow;

// The forms list page's link to the main window: the real file dialogs and the CSV import
// dialog, and the main window's commands for imported forms (2022) and the tree's order (389).
class MainWindowFormsList : public QObject, public FormsListHost, public BatchHost {
    Q_OBJECT
public:
    explicit MainWindowFormsList(CMainWindow& window);

    bool formsLocked() const override;
    bool chooseImportFile(QWidget* owner, const QStringList& filters, QString* path, int* filterIndex) override;
    bool chooseExportFile(QWidget* owner, QString* path) override;
    bool chooseCsvImport(QWidget* owner, QList<CsvColumn>& columns, CsvImportSettings& settings) override;
    void formsImported(int added) override;
    void sortOrderChanged() override;
    void openBatchMode(QWidget* owner) override;

    // The batch mode's side: commands 311 and 312, the fill request and the browsers.
    bool deleteForm(int index) override;
    void reloadEditorPage(int index) override;
    BrowserSet* browsers() override { return m_browsers; }
    FillTarget* fillTarget() override { return m_fillTarget; }
    void requestFill(int index, FillMode mode) override;
    Waiter& waiter() override;
    void setSubmitRunning(bool running) override;
    // The program's browsers, given once they exist.
    void setBrowsers(BrowserSet* browsers, FillTarget* fillTarget, Waiter* waiter);

private:
    CMainWindow& m_window;
    BrowserSet* m_browsers = nullptr;
    FillTarget* m_fillTarget = nullptr;
    Waiter* m_waiter = nullptr;
    bool m_submitRunning = false;
};
