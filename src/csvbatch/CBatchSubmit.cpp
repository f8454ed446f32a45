/*
 * Holds two dialogs around a batch submit: one asks for the action and the delay beforehand, the
 * other shows the progress while the run goes on. The progress window does not drive the run. It
 * receives formStarted, countdown and formFailed, and answers stopRequested from a flag that
 * reject sets. finished has to be called at the end, since until then the window refuses to close
 * through reject.
 */
#include "CBatchSubmit.h"

#include "DialogParts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace dialogparts;

CBatchSubmit::CBatchSubmit(int delaySeconds, QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Batch Submit"));
    setModal(true);
    m_action = DropDown({QStringLiteral("Fill form"), QStringLiteral("Fill & submit form")}, this);
    m_action->setCurrentIndex(1);
    m_delay = new QSpinBox(this);
    m_delay->setRange(0, 300);
    // A delay outside the range is moved to its nearest end: 500 becomes 300 and -5 becomes 0.
    m_delay->setValue(qBound(0, delaySeconds, 300));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(LabelFor(QStringLiteral("&Action"), m_action, this), 0, 0);
    grid->addWidget(m_action, 0, 1, 1, 2);
    grid->addWidget(LabelFor(QStringLiteral("&Delay between forms filling"), m_delay, this), 1, 0);
    grid->addWidget(m_delay, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("second(s)"), this), 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setTabOrder(m_action, m_delay);
    setTabOrder(m_delay, m_ok);
    setTabOrder(m_ok, m_cancel);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_action->setFocus();
}

// Everything but index 1 counts as fill only, including -1 for no selection, so a submit needs the
// explicit choice.
int CBatchSubmit::mode() const {
    return m_action->currentIndex() == 1 ? 1 : 0;
}

int CBatchSubmit::delaySeconds() const {
    return m_delay->value();
}

BatchSubmitProgressDialog::BatchSubmitProgressDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Batch Submit"));
    m_form = new QLabel(this);
    m_form->setMinimumWidth(320);
    m_countdown = new QLabel(this);
    m_failures = new QPlainTextEdit(this);
    m_failures->setReadOnly(true);
    m_failures->setAccessibleName(QStringLiteral("Not filled"));
    m_failures->setMaximumHeight(90);
    m_stopButton = new QPushButton(QStringLiteral("&Stop"), this);
    m_stopButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_stopButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_form);
    layout->addWidget(m_countdown);
    layout->addWidget(new QLabel(QStringLiteral("Not filled:"), this));
    layout->addWidget(m_failures);
    layout->addLayout(buttons);
    // Stop goes through the same override as Escape, so both follow one rule.
    connect(m_stopButton, &QPushButton::clicked, this, &BatchSubmitProgressDialog::reject);
}

void BatchSubmitProgressDialog::formStarted(int k, int n, const QByteArray& name) {
    // The name is inserted last on purpose: a form name that contains %1 or %2 would otherwise be
    // changed by the later arg calls.
    m_form->setText(QStringLiteral("Form %1 of %2: %3").arg(k).arg(n).arg(QString::fromUtf8(name)));
    // Removes the waiting text of the previous form, which no longer applies.
    m_countdown->clear();
}

void BatchSubmitProgressDialog::countdown(int secondsLeft) {
    m_countdown->setText(QStringLiteral("Next form in %1 second(s)").arg(secondsLeft));
}

void BatchSubmitProgressDialog::formFailed(const QByteArray& name, const QString& why) {
    m_failures->appendPlainText(QString::fromUtf8(name) + QStringLiteral(": ") + why);
}

void BatchSubmitProgressDialog::finished() {
    // From here on reject really closes the window.
    m_finished = true;
    m_stopButton->setText(QStringLiteral("&Close"));
    m_countdown->clear();
}

void BatchSubmitProgressDialog::reject() {
    // Escape and Stop ask the run to end after the step in hand; the window closes once it has.
    if (m_finished) {
        QDialog::reject();
        return;
    }
    // Only a request: the run sees it when it next asks stopRequested. Nothing here sets it back,
    // so each run needs a new dialog.
    m_stop = true;
    m_stopButton->setEnabled(false);
    m_countdown->setText(QStringLiteral("Stopping..."));
}
