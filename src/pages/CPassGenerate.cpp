/*
 * Asks for a length and character classes and makes a password from them when confirmed. The
 * constructor fills the controls from the settings before it connects them, and from then on a
 * toggled class box writes straight into the settings. The length goes the other way round: it
 * waits in its box until accept() has checked the classes. accept() then stores the choices, makes
 * the password with m_next and closes the dialog, so password() has a result only after that.
 */
#include "CPassGenerate.h"

#include "EncryptionSecrets.h"
#include "NumberBox.h"
#include "PasswordRandom.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

CPassGenerate::CPassGenerate(AppSettings& settings, Reporter& reporter, QWidget* owner)
    : QDialog(owner), m_settings(settings), m_reporter(reporter), m_next(SecureRandom) {
    setWindowTitle(QStringLiteral("Generate password"));
    setModal(true);

    // Lengths up to 100 are kept as typed, beyond the arrows' 32; longer ones fall back to 32.
    m_length = new NumberBox(
        1, 32, 100, [](qint64 typed) { return typed < 1     ? 1
                                              : typed > 100 ? 32
                                                            : int(typed); }, this);
    auto* lengthLabel = new QLabel(QStringLiteral("Password &length"), this);
    lengthLabel->setBuddy(m_length);
    m_length->setAccessibleName(QStringLiteral("Password length"));
    // The stored length is forced into the box's range: 0 shows as 1 and 250 as 100. This differs
    // from typing, where 250 becomes 32.
    m_length->setValue(qBound(1, int(m_settings.generatorLength), 100));

    m_letters = new QCheckBox(QStringLiteral("l&etters"), this);
    m_capitals = new QCheckBox(QStringLiteral("&capital letters"), this);
    m_digits = new QCheckBox(QStringLiteral("&digits"), this);
    m_letters->setChecked(m_settings.generatorLetters);
    m_capitals->setChecked(m_settings.generatorCapitals);
    m_digits->setChecked(m_settings.generatorDigits);
    // Connected after the boxes got their stored states, so these handlers run for later changes
    // alone.
    connect(m_letters, &QCheckBox::toggled, this, [this](bool on) { m_settings.generatorLetters = on; });
    connect(m_capitals, &QCheckBox::toggled, this, [this](bool on) { m_settings.generatorCapitals = on; });
    connect(m_digits, &QCheckBox::toggled, this, [this](bool on) { m_settings.generatorDigits = on; });

    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Cancel is the default button: Enter alone never replaces a value by a new password.
    m_ok->setAutoDefault(false);
    m_cancel->setDefault(true);
    // OK goes to this class's accept(), which may refuse and leave the dialog open; Cancel goes
    // straight to the base class.
    connect(m_ok, &QPushButton::clicked, this, &CPassGenerate::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lengthLabel, 0, 0);
    grid->addWidget(m_length, 0, 1);
    grid->addWidget(m_letters, 1, 0, 1, 2);
    grid->addWidget(m_capitals, 2, 0, 1, 2);
    grid->addWidget(m_digits, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    setTabOrder(m_length, m_letters);
    setTabOrder(m_letters, m_capitals);
    setTabOrder(m_capitals, m_digits);
    setTabOrder(m_digits, m_ok);
    setTabOrder(m_ok, m_cancel);

    SeedRandom(TickCount());
    m_length->setFocus();
}

void CPassGenerate::accept() {
    // Takes over a number still being typed, so that value() below returns what the box shows.
    m_length->interpretText();
    // At least one class is needed to have characters to draw from. The return skips the base
    // accept(), so the dialog stays open and neither the stored length nor m_password changes.
    if (!m_letters->isChecked() && !m_capitals->isChecked() && !m_digits->isChecked()) {
        m_reporter.message(QStringLiteral("Warning"), QString(),
                           QStringLiteral("Password can't be generated, as you haven't choosen any symbols."),
                           ReportIcon::Message);
        return;
    }
    m_settings.generatorLength = m_length->value();
    m_settings.generatorLetters = m_letters->isChecked();
    m_settings.generatorCapitals = m_capitals->isChecked();
    m_settings.generatorDigits = m_digits->isChecked();
    SeedRandom(TickCount());
    // Made before the dialog closes, because the caller reads password() once it has been
    // accepted.
    m_password =
        MakePassword(m_length->value(), m_letters->isChecked(), m_capitals->isChecked(), m_digits->isChecked(), m_next);
    QDialog::accept();
}
