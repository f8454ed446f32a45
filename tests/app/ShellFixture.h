/*
 * Gives tests a main window that runs without files and without dialogs that wait for a user.
 * MemoryStorage stands for the disk, ScriptedDialogs answers from a queue, and Shell owns both
 * together with the settings and forms handed to the window. Data put into the storage beforehand
 * reaches the window when start() initialises it, so a test prepares first and starts afterwards.
 */
#pragma once

#include "AppStorage.h"
#include "CMainWindow.h"
#include "CPage.h"
#include "CWindowLeftPanel.h"
#include "CWindowSavedNewItem.h"
#include "FormDialogs.h"
#include "ScriptedReporter.h"

#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// The two files in memory; counts what was saved.
class MemoryStorage : public AppStorage {
public:
    // What is "on disk", kept apart from the working copies in Shell, so a change shows up here
    // only after a save.
    AppSettings storedSettings;
    FormList storedForms;
    int formSaves = 0;
    int settingsSaves = 0;

    bool LoadSettings(AppSettings& settings, Reporter&) override {
        settings = storedSettings;
        return true;
    }
    bool SaveSettings(const AppSettings& settings, Reporter&) override {
        storedSettings = settings;
        ++settingsSaves;
        return true;
    }
    bool LoadForms(FormList& forms, Reporter&) override {
        forms = storedForms;
        return true;
    }
    bool SaveFormsFile(const FormList& forms, Reporter&) override {
        storedForms = forms;
        ++formSaves;
        return true;
    }
    // Plain values that a test may set directly; nothing is enciphered here, and the forms stay
    // readable whatever the state.
    EncryptionState encryption = EncryptionState::NotEncrypted;
    FormsLockState lock = FormsLockState::Unlocked;
    EncryptionState encryptionState() const override { return encryption; }
    FormsLockState formsLockState() const override { return lock; }
    void setEncryptionState(EncryptionState state) override { encryption = state; }
    void setFormsLockState(FormsLockState state) override { lock = state; }
};

// Answers the New/Select Form dialog from a queue; an empty queue cancels.
class ScriptedDialogs : public FormDialogs {
public:
    // An entry without a value is a cancel, the same as an empty queue, but it lets a later
    // question still be answered.
    QList<std::optional<FormDialogs::Answer>> answers;
    QList<CWindowSavedNew::Setup> asked;

    void name(const QByteArray& typed) {
        FormDialogs::Answer a;
        a.typedName = typed;
        answers.append(a);
    }
    void cancel() { answers.append(std::nullopt); }

    // The setup is recorded even when the answer is a cancel; in that case *answer is left
    // untouched.
    bool ask(QWidget*, const FormList&, const CWindowSavedNew::Setup& setup, Answer* answer) override {
        asked.append(setup);
        if (answers.isEmpty())
            return false;
        const std::optional<Answer> next = answers.takeFirst();
        if (!next)
            return false;
        *answer = *next;
        return true;
    }
};

struct Shell {
    MemoryStorage storage;
    AppSettings settings;
    FormList forms;
    ScriptedReporter reporter;
    ScriptedDialogs dialogs;
    // To be set before start(), which passes it to the window; null means no system-wide keys.
    GlobalHotKeys* hotKeys = nullptr;
    // Last member, so the window is destroyed before the objects it was given.
    std::unique_ptr<CMainWindow> window;

    // Fills the stored forms, not the working list, which stays empty until start(). The name
    // "bank" gets the title "title bank".
    explicit Shell(const QList<QByteArray>& names = {}, int width = 1000) {
        for (const QByteArray& name : names)
            storage.storedForms.AddForm(name, "title " + name, "http://x/" + name, 1, 0);
        storage.storedSettings.windowWidth = width;
        storage.storedSettings.windowHeight = 700;
    }
    CMainWindow& start() {
        window = std::make_unique<CMainWindow>(settings, forms, storage, reporter, dialogs, hotKeys);
        window->InitMainWindow();
        return *window;
    }
    QTreeWidget* tree() const { return window->leftPanel()->tree(); }
    // The texts of the tree: top-level items, children indented with two blanks.
    QStringList treeTexts() const {
        // Goes two levels deep; anything below a child is left out.
        QStringList out;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = tree()->topLevelItem(i);
            out << top->text(0);
            for (int k = 0; k < top->childCount(); ++k)
                out << "  " + top->child(k)->text(0);
        }
        return out;
    }
    // Selects the item without a mouse event, so it works on a window that is not shown.
    void click(PageNumber pageNumber) { tree()->setCurrentItem(window->leftPanel()->itemForPage(pageNumber)); }
};
