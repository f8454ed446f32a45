#pragma once

#include "Reporter.h"

#include <QByteArray>
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

// Which password the dialog checks.
enum class PasswordCheckMode { ProtectPassword, EncryptionPassword };

// "Enter password": one password edit and "Ok". Ends with OK only after the check accepted the
// typed text; closing it cancels. Only one is open at a time: a second one ends at once as
// cancelled.
class CCheckPassword : public QDialog {
    Q_OBJECT
public:
    using Check = std::function<bool(const QByteArray& password)>;

    CCheckPassword(Check check, Reporter& reporter, QWidget* parent = nullptr);
    ~CCheckPassword() override;

    int exec() override;
    static bool isOpen() { return s_open; }

    QLineEdit* passwordEdit() const { return m_edit; }
    QPushButton* okButton() const { return m_ok; }

private:
    void onOk();

    Check m_check;
    Reporter& m_reporter;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_marked = false;
    static bool s_open;
};

// The protect password is kept only as its hash; the comparison is exact, so case matters.
bool CheckProtectPassword(const QByteArray& password, const QByteArray& storedHash);

// Asks for a password as the program needs it; tests answer without a dialog.
class PasswordPrompt {
public:
    virtual ~PasswordPrompt() = default;
    // True when the user typed a password that check accepted.
    virtual bool askPassword(PasswordCheckMode mode, const CCheckPassword::Check& check) = 0;
};

// The real dialog.
class DialogPasswordPrompt : public PasswordPrompt {
public:
    explicit DialogPasswordPrompt(Reporter& reporter) : m_reporter(reporter) {}
    bool askPassword(PasswordCheckMode mode, const CCheckPassword::Check& check) override;

private:
    Reporter& m_reporter;
};
