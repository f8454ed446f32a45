/*
 * Runs a modal dialog that hands the typed password to the caller's check and is accepted only
 * when the check returns true. After an empty or wrong entry it shows a message and stays open for
 * another try. The static s_open is shared by all dialogs and keeps a second one from running,
 * while m_marked tells which dialog set it.
 */
#include "CCheckPassword.h"

#include "EncryptionSecrets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool CCheckPassword::s_open = false;

namespace {

// The typed text as bytes, with the widget's copy emptied.
QByteArray takePassword(QLineEdit* edit) {
    QByteArray password = edit->text().toUtf8();
    edit->clear();
    return password;
}

// The bytes are overwritten first, because clear() alone only lets go of the memory.
void wipe(QByteArray& secret) {
    secret.fill('\0');
    secret.clear();
}

} // namespace

CCheckPassword::CCheckPassword(Check check, Reporter& reporter, QWidget* parent)
    : QDialog(parent), m_check(std::move(check)), m_reporter(reporter) {
    setObjectName(QStringLiteral("CCheckPassword"));
    setWindowTitle(QStringLiteral("Enter password"));
    auto* label = new QLabel(QStringLiteral("&Password"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edit1026"));
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setAccessibleName(QStringLiteral("Password"));
    label->setBuddy(m_edit);
    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_ok->setObjectName(QStringLiteral("button1"));
    m_ok->setDefault(true);
    m_ok->setAccessibleName(QStringLiteral("Ok"));
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_edit, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    setTabOrder(m_edit, m_ok);
    connect(m_ok, &QPushButton::clicked, this, &CCheckPassword::onOk);
    resize(300, sizeHint().height());
}

CCheckPassword::~CCheckPassword() {
    m_edit->clear();
    // A dialog that exec() turned away never set the flag, so it must not clear it for the one
    // still open.
    if (m_marked)
        s_open = false;
}

int CCheckPassword::exec() {
    if (s_open)
        return QDialog::Rejected;
    s_open = true;
    m_marked = true;
    m_edit->setFocus();
    const int result = QDialog::exec();
    // Whatever was typed but not confirmed is dropped here when the dialog is closed.
    m_edit->clear();
    s_open = false;
    m_marked = false;
    return result;
}

void CCheckPassword::onOk() {
    QByteArray password = takePassword(m_edit);
    if (password.isEmpty()) {
        m_reporter.message(QStringLiteral("Error"), QString(), QStringLiteral("Please enter password."));
        m_edit->setFocus();
        return;
    }
    // Without a check function every password counts as wrong; calling an empty std::function
    // would throw.
    const bool accepted = m_check && m_check(password);
    wipe(password);
    if (accepted) {
        accept();
        return;
    }
    m_reporter.message(QStringLiteral("Error"), QString(), QStringLiteral("Wrong password."));
    activateWindow();
    m_edit->setFocus();
}

// With an empty stored hash no password matches, not even an empty one. The hashes are compared as
// text, so storedHash must be written in the form Sha256Hex gives.
bool CheckProtectPassword(const QByteArray& password, const QByteArray& storedHash) {
    return !storedHash.isEmpty() && Sha256Hex(password) == storedHash;
}

// The mode makes no difference to the dialog: it looks the same for both, and only the check
// differs.
bool DialogPasswordPrompt::askPassword(PasswordCheckMode, const CCheckPassword::Check& check) {
    CCheckPassword dialog(check, m_reporter);
    return dialog.exec() == QDialog::Accepted;
}
