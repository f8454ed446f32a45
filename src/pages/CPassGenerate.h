#pragma once

#include "AppSettings.h"
#include "Reporter.h"

#include <QDialog>
#include <functional>

class NumberBox;
class QCheckBox;
class QPushButton;

// "Generate password": a password of the chosen length and character classes. A class box
// changes its setting at once, even when the dialog is then cancelled; the length is stored by
// "Ok" only.
class CPassGenerate : public QDialog {
    Q_OBJECT
public:
    CPassGenerate(AppSettings& settings, Reporter& reporter, QWidget* owner = nullptr);

    // The source of u and v; the system's secure source unless a test gives another.
    void setRandomSource(std::function<double()> next) { m_next = std::move(next); }

    QByteArray password() const { return m_password; }

    NumberBox* lengthBox() const { return m_length; }
    QCheckBox* lettersBox() const { return m_letters; }
    QCheckBox* capitalsBox() const { return m_capitals; }
    QCheckBox* digitsBox() const { return m_digits; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void accept() override;

private:
    AppSettings& m_settings;
    Reporter& m_reporter;
    std::function<double()> m_next;
    QByteArray m_password;
    NumberBox* m_length = nullptr;
    QCheckBox* m_letters = nullptr;
    QCheckBox* m_capitals = nullptr;
    QCheckBox* m_digits = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
