#pragma once

#include "EditorHost.h"
#include "ScriptedReporter.h"

#include <QList>
#include <functional>
#include <optional>

// The program around an editor page, in memory: the field editor answers from a queue of edits
// (an empty entry cancels), and every save, rebuild and Go is counted.
class TestEditorHost : public EditorHost {
public:
    using Edit = std::function<void(CWindowSavedValue::Values&)>;

    FormList formList;
    AppSettings appSettings;
    ScriptedReporter scripted;
    QList<std::optional<Edit>> edits;
    // What the editor was opened with, and whether saved options were offered.
    QList<CWindowSavedValue::Values> opened;
    QList<bool> openedWithOptions;
    // The real field editor instead of the queue.
    bool realEditor = false;
    int saves = 0;
    int rebuilds = 0;
    QList<int> goes;
    std::optional<QString> csvPath;
    QList<QString> csvUpdates;

    FormList& forms() override { return formList; }
    AppSettings& settings() override { return appSettings; }
    Reporter& reporter() override { return scripted; }
    void SaveFormsFile() override { ++saves; }
    void formSettingsSaved() override { ++rebuilds; }
    void OpenFormPage(int formIndex) override { goes.append(formIndex); }
    bool editField(QWidget* owner, CWindowSavedValue::Values& values, bool editSavedOptions) override {
        if (realEditor)
            return EditorHost::editField(owner, values, editSavedOptions);
        opened.append(values);
        openedWithOptions.append(editSavedOptions);
        if (edits.isEmpty())
            return false;
        const std::optional<Edit> edit = edits.takeFirst();
        if (!edit)
            return false;
        (*edit)(values);
        return true;
    }
    std::optional<QString> chooseCsvFile(QWidget*) override { return csvPath; }
    bool UpdateFromCsvFile(QWidget*, int, const QString& path) override {
        csvUpdates.append(path);
        return true;
    }

    void edit(Edit e) { edits.append(std::move(e)); }
    void cancelEdit() { edits.append(std::nullopt); }
};
