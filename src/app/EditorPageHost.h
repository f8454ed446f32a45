/*
 * Forwards the editor pages' requests (forms, settings, reporter, saving, opening a page, updating
 * from a CSV file) to the main window, held by reference, so the window must outlive this object.
 */
#pragma once

#include "EditorHost.h"

class CMainWindow;

// The main window as the editor pages see it.
class EditorPageHost : public EditorHost {
public:
    explicit EditorPageHost(CMainWindow& window) : m_window(window) {}

    FormList& forms() override;
    AppSettings& settings() override;
    Reporter& reporter() override;
    void SaveFormsFile() override;
    void formSettingsSaved() override;
    void OpenFormPage(int formIndex) override;
    bool UpdateFromCsvFile(QWidget* owner, int formIndex, const QString& path) override;

private:
    CMainWindow& m_window;
};
