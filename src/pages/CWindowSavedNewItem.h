#pragma once

#include "CPage.h"
#include "EditorHost.h"

#include <QList>

class CCustomList;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The editor page of one form: its five settings with Reset, Save and Go above, its fields with
// Add, Modify, Copy, Paste, Delete and "Update from CSV" below. The settings are edited in the
// controls until Save; every field operation writes the form at once and saves the forms file.
class CWindowSavedNewItem : public CPage {
    Q_OBJECT
public:
    CWindowSavedNewItem(EditorHost& host, int formIndex, QWidget* parent = nullptr);

    int formIndex() const { return m_formIndex; }
    // A form before this one was removed: this page now belongs to the new index.
    void setFormIndex(int formIndex);

    // The controls take the form's stored values (the settings and the fields).
    void LoadEditorPage();
    // LoadEditorPage, and the page has no changes any more.
    void ResetEditorPage();
    void ReloadFromForms() { ResetEditorPage(); }
    void resetChanges() override { ResetEditorPage(); }
    // Rebuilds the rows from the form and selects selectedFieldIndex again.
    void RefreshFieldList();
    // Title, url, fill action and linking from the form; the name and the fields stay.
    void RefreshFormSettings();
    // Modify, Copy and Delete follow the selection; Paste whether fields were copied anywhere.
    void UpdateFieldButtons();

    // The buttons' commands.
    void Save();
    void Add();
    void Modify();
    void Copy();
    void Paste();
    void Delete();
    void Go();
    void UpdateFromCsv();

    QString shownName() const;
    int selectedFieldIndex() const { return m_selectedFieldIndex; }

    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* titleEdit() const { return m_title; }
    QLineEdit* urlEdit() const { return m_url; }
    QComboBox* fillActionList() const { return m_fillAction; }
    QComboBox* linkingList() const { return m_linking; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* goButton() const { return m_go; }
    QGroupBox* fieldsBox() const { return m_fieldsBox; }
    CCustomList* fieldList() const { return m_list; }
    QPushButton* updateFromCsvButton() const { return m_updateCsv; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* modifyButton() const { return m_modify; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* pasteButton() const { return m_paste; }
    QPushButton* deleteButton() const { return m_delete; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void markChange();
    void setChangeButtons(bool enabled);
    void loadSettings(bool withName);
    QStringList rowTexts(int row, const FormField& field) const;
    bool formExists() const { return m_formIndex >= 0 && m_formIndex < m_host.forms().count(); }
    // Add's and Modify's check: true when type, name, id and value are all empty after trimming
    // (the trimmed texts stay trimmed, up to the first that is not empty).
    static bool recordIsEmpty(QByteArray& type, QByteArray& name, QByteArray& id, QByteArray& value);
    static QByteArray valueForType(const CWindowSavedValue::Values& values, bool optionChoice);

    EditorHost& m_host;
    int m_formIndex;
    int m_selectedFieldIndex = -1;
    bool m_loading = false;
    qint32 m_editedFillAction = 1;
    qint32 m_editedLinking = 0;

    QLineEdit* m_name = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_url = nullptr;
    QComboBox* m_fillAction = nullptr;
    QComboBox* m_linking = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_go = nullptr;
    QGroupBox* m_fieldsBox = nullptr;
    CCustomList* m_list = nullptr;
    QPushButton* m_updateCsv = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_paste = nullptr;
    QPushButton* m_delete = nullptr;
};
