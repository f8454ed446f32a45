#pragma once

#include "FormList.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "New/Select Form": names a new form, or picks the saved form to fill a page with, from all
// forms or from the forms that correspond to the page. It only collects the answer; the callers
// judge names and look the chosen form up.
class CWindowSavedNew : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        bool naming = true;
        bool allFormsList = true;  // selection mode: all forms from the start, else the candidates
        int currentFormIndex = -1; // preselected in the all-forms list; -1 preselects the first form
        QList<int> candidates;     // form indexes in list order
    };

    CWindowSavedNew(const FormList& forms, const Setup& setup, QWidget* owner = nullptr);

    // Read on OK.
    QByteArray typedName() const { return m_typedName; }
    QByteArray allFormsChoice() const { return m_allFormsChoice; }
    QByteArray candidateChoice() const { return m_candidateChoice; }
    bool showingAllForms() const { return m_showingAllForms; }

    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* allFormsList() const { return m_allForms; }
    QComboBox* candidatesList() const { return m_candidates; }
    QPushButton* switchButton() const { return m_switch; }
    QPushButton* okButton() const { return m_ok; }

    void accept() override;

private:
    void fillAllForms();
    void fillCandidates();
    void readControls();
    void onSwitch();
    QByteArray nameAt(int index) const;

    const FormList& m_forms;
    Setup m_setup;
    QLabel* m_label = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_allForms = nullptr;
    QComboBox* m_candidates = nullptr;
    QPushButton* m_switch = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;

    QByteArray m_typedName;
    QByteArray m_allFormsChoice;
    QByteArray m_candidateChoice;
    bool m_showingAllForms = false;
};
