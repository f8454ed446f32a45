/*
 * Declares the dialog for changing several forms at once, and Changes, the plain data it produces.
 * The caller runs the dialog and, once it is accepted, reads changes(); until then that holds the
 * defaults, in which no change is chosen. The accessors hand out the dialog's own controls, so
 * that they can be operated from outside.
 */
#pragma once

#include "Reporter.h"

#include <QByteArray>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Forms Batch": the settings and the field that Batch Modify changes in every checked form.
class CBatchModify : public QDialog {
    Q_OBJECT
public:
    // Each flag goes with the value after it, and a value means something only while its flag is
    // true. An empty new text with its flag set is a real change: it empties the title, url or
    // field value.
    struct Changes {
        bool title = false;
        QByteArray newTitle;
        bool url = false;
        QByteArray newUrl;
        bool action = false;
        // Index in the action list of the dialog, not a label.
        int newAction = 0;
        bool linking = false;
        int newLinking = 0;
        // Opens the field part: currentName and currentType say which field is meant, and the
        // three flags below say what changes in it.
        bool field = false;
        QByteArray currentName;
        QByteArray currentType; // empty when none is chosen
        bool fieldName = false;
        QByteArray newName;
        bool fieldType = false;
        QByteArray newType;
        bool fieldValue = false;
        QByteArray newValue;
    };

    explicit CBatchModify(Reporter& reporter, QWidget* owner = nullptr);

    // After Apply: what to change (texts trimmed of white space as the changes use them).
    const Changes& changes() const { return m_changes; }

    // Accepts the dialog only if all checks and questions pass; otherwise it stays open.
    void Apply();

    QCheckBox* titleCheck() const { return m_checks[0]; }
    QCheckBox* urlCheck() const { return m_checks[1]; }
    QCheckBox* actionCheck() const { return m_checks[2]; }
    QCheckBox* linkingCheck() const { return m_checks[3]; }
    QCheckBox* fieldCheck() const { return m_checks[4]; }
    QCheckBox* fieldNameCheck() const { return m_checks[5]; }
    QCheckBox* fieldTypeCheck() const { return m_checks[6]; }
    QCheckBox* fieldValueCheck() const { return m_checks[7]; }
    QLineEdit* titleEdit() const { return m_title; }
    QLineEdit* urlEdit() const { return m_url; }
    QComboBox* actionList() const { return m_action; }
    QComboBox* linkingList() const { return m_linking; }
    QLineEdit* currentNameEdit() const { return m_currentName; }
    QComboBox* currentTypeList() const { return m_currentType; }
    QLabel* currentNameLabel() const { return m_currentNameLabel; }
    QLabel* currentTypeLabel() const { return m_currentTypeLabel; }
    QLineEdit* newNameEdit() const { return m_newName; }
    QComboBox* newTypeList() const { return m_newType; }
    QLineEdit* newValueEdit() const { return m_newValue; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void applyEnableRules();

    // Held by reference, so the reporter must outlive the dialog.
    Reporter& m_reporter;
    Changes m_changes;
    // Indexed by fixed position; the accessors above show which box is which.
    QCheckBox* m_checks[8] = {};
    QLineEdit* m_title = nullptr;
    QLineEdit* m_url = nullptr;
    QComboBox* m_action = nullptr;
    QComboBox* m_linking = nullptr;
    QLineEdit* m_currentName = nullptr;
    QComboBox* m_currentType = nullptr;
    QLabel* m_currentNameLabel = nullptr;
    QLabel* m_currentTypeLabel = nullptr;
    QLineEdit* m_newName = nullptr;
    QComboBox* m_newType = nullptr;
    QLineEdit* m_newValue = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
};
