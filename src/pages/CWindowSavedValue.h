#pragma once

#include "AppSettings.h"
#include "Reporter.h"

#include <QByteArray>
#include <QDialog>
#include <QList>

class NumberBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Add/Modify Field": edits one field's type, name, id and value, with the value control that
// belongs to the type. It judges nothing: OK hands back every control's content and the editor
// page decides what to store.
class CWindowSavedValue : public QDialog {
    Q_OBJECT
public:
    // What the dialog shows and, after OK, what its controls hold.
    struct Values {
        QByteArray type = "text";
        QByteArray name;
        QByteArray id;
        QByteArray singleLineValue;
        QByteArray multiLineValue;
        QByteArray checkBoxState;
        QByteArray buttonState;
        QByteArray optionChoice;
        qint32 valueNumber = -1; // 1-based
        bool passwordShown = false;
        // The saved options of the field being modified, offered while editSavedOptions is set.
        QList<QByteArray> options;
    };

    // selectFieldsBy: 0 a select field is edited by its value number, 1 by its value.
    CWindowSavedValue(const Values& values, qint32 selectFieldsBy, bool editSavedOptions, AppSettings& settings,
                      Reporter& reporter, QWidget* owner = nullptr);

    const Values& values() const { return m_values; }

    QComboBox* typeList() const { return m_type; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* idEdit() const { return m_id; }
    QLineEdit* valueEdit() const { return m_value; }
    QPlainTextEdit* multiLineEdit() const { return m_multiLine; }
    QComboBox* checkBoxStateList() const { return m_checkState; }
    QComboBox* buttonStateList() const { return m_buttonState; }
    QComboBox* optionList() const { return m_options; }
    QLabel* valueNumberLabel() const { return m_valueNumberLabel; }
    NumberBox* valueNumberBox() const { return m_valueNumber; }
    QPushButton* showPasswordButton() const { return m_showPassword; }
    QPushButton* generateButton() const { return m_generate; }
    QPushButton* okButton() const { return m_ok; }

    // "Show password" / "Hide password".
    void togglePassword();
    // "Generate password": opens the generator, which may be given for tests.
    void generatePassword();
    void setGenerator(std::function<bool(QByteArray*)> generator) { m_generator = std::move(generator); }

    void accept() override;

private:
    void readControls();
    void hideValueControls();
    void applyType(bool fillOptions);
    void showControl(QWidget* control, bool enabled = true);

    Values m_values;
    qint32 m_selectFieldsBy;
    bool m_editSavedOptions;
    AppSettings& m_settings;
    Reporter& m_reporter;
    std::function<bool(QByteArray*)> m_generator;

    QComboBox* m_type = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_id = nullptr;
    QLabel* m_valueLabel = nullptr;
    QLineEdit* m_value = nullptr;
    QPlainTextEdit* m_multiLine = nullptr;
    QComboBox* m_checkState = nullptr;
    QComboBox* m_buttonState = nullptr;
    QComboBox* m_options = nullptr;
    QLabel* m_valueNumberLabel = nullptr;
    NumberBox* m_valueNumber = nullptr;
    QPushButton* m_showPassword = nullptr;
    QPushButton* m_generate = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
