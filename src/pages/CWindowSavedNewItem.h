#pragma once

#include "CPage.h"
#include "FormList.h"

class QLabel;

// The editor page of one form. This is the page's frame for the program shell: it knows its form
// index, follows it when earlier forms are removed and shows what the form holds; the editing
// controls come with the form editor itself.
class CWindowSavedNewItem : public CPage {
    Q_OBJECT
public:
    CWindowSavedNewItem(const FormList& forms, int formIndex, QWidget* parent = nullptr);

    int formIndex() const { return m_formIndex; }
    // A form before this one was removed: this page now belongs to the new index.
    void setFormIndex(int formIndex);
    // The controls take the form's stored values again.
    void ReloadFromForms();
    // A field copied on another page may now be pasted here.
    void UpdateFieldButtons() {}
    void resetChanges() override;

    QString shownName() const;

private:
    const FormList& m_forms;
    int m_formIndex;
    QLabel* m_name = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_url = nullptr;
    QLabel* m_fields = nullptr;
};
