/*
 * Declares a dialog that takes a field's current name and type and, once accepted, gives back the
 * edited ones.
 */
#pragma once

#include <QByteArray>
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// "Modify": a new name and type for one column of the CSV import.
class CImportMapping : public QDialog {
    Q_OBJECT
public:
    CImportMapping(const QByteArray& name, const QByteArray& type, QWidget* owner = nullptr);

    // Both read the widgets at the time of the call, so call them while the dialog object still
    // exists.
    QByteArray fieldName() const;
    QByteArray fieldType() const;

    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* typeList() const { return m_type; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
