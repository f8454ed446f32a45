/*
 * Collects a form name in one of three ways: typed, picked from all forms, or picked from a list
 * of candidates. The constructor fills the lists and shows the control that the Setup asks for. In
 * the candidates mode onSwitch() swaps between the two lists and refills the one it shows.
 * accept() copies the controls into the three answer members, which the caller reads after OK
 * together with showingAllForms() to know which answer counts.
 */
#include "CWindowSavedNew.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Selects the first entry that begins with the name, ignoring case.
void selectName(QComboBox* box, const QByteArray& name) {
    // Since a prefix is enough, "log" selects "Login", and an empty name matches the first entry.
    // Without a match the current entry stays.
    const QString wanted = QString::fromUtf8(name);
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).startsWith(wanted, Qt::CaseInsensitive)) {
            box->setCurrentIndex(i);
            return;
        }
    }
}

// Shown and enabled go together, so a control hidden here can't be used either; whoever shows it
// again must come through here or enable it.
void showOnly(QWidget* widget, bool shown) {
    widget->setVisible(shown);
    widget->setEnabled(shown);
}

} // namespace

CWindowSavedNew::CWindowSavedNew(const FormList& forms, const Setup& setup, QWidget* owner)
    : QDialog(owner), m_forms(forms), m_setup(setup) {
    setWindowTitle(QStringLiteral("New/Select Form"));
    setMinimumWidth(360);
    setModal(true);
    m_label = new QLabel(QStringLiteral("Name"), this);
    m_name = new QLineEdit(this);
    m_allForms = new QComboBox(this);
    m_candidates = new QComboBox(this);
    for (QComboBox* box : {m_allForms, m_candidates}) {
        box->setMinimumContentsLength(28);
        // The width follows the 28 characters set above and not the longest form name, so long
        // names don't stretch the dialog.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    // The switch takes two texts: it is as wide as the longer, so that neither is ever cut short.
    m_switch = new QPushButton(QStringLiteral("Show only corresponding forms"), this);
    m_switch->setMinimumWidth(m_switch->sizeHint().width());
    m_switch->setText(QStringLiteral("Show all forms"));
    // Without this the switch could take over the default role when focused, and Enter would
    // change lists instead of confirming.
    m_switch->setAutoDefault(false);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAutoDefault(false);

    // The edit and the two lists take the same place; at most one of them is shown.
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_label, 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(m_allForms, 0, 1);
    grid->addWidget(m_candidates, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_switch);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 1, 0, 1, 2);

    connect(m_ok, &QPushButton::clicked, this, &CWindowSavedNew::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_switch, &QPushButton::clicked, this, &CWindowSavedNew::onSwitch);

    // Must agree with the list shown first in the candidates mode, as onSwitch() decides its
    // direction by this flag.
    m_showingAllForms = false;
    // With two or more candidates the full list is not built in advance; onSwitch() builds it when
    // the user asks for it.
    if (!m_forms.isEmpty() && m_setup.candidates.size() <= 1)
        fillAllForms();
    if (!m_setup.candidates.isEmpty())
        fillCandidates();

    // Naming wins over allFormsList. The switch button appears in the last branch alone, where
    // there are two lists to choose between.
    if (m_setup.naming) {
        showOnly(m_name, true);
        showOnly(m_allForms, false);
        showOnly(m_candidates, false);
        showOnly(m_switch, false);
        m_label->setText(QStringLiteral("Name"));
        m_name->setFocus();
    } else if (m_setup.allFormsList) {
        showOnly(m_allForms, true);
        showOnly(m_candidates, false);
        showOnly(m_switch, false);
        showOnly(m_name, false);
        m_allForms->setFocus();
    } else {
        showOnly(m_candidates, true);
        showOnly(m_switch, true);
        showOnly(m_allForms, false);
        showOnly(m_name, false);
        m_candidates->setFocus();
    }
}

QByteArray CWindowSavedNew::nameAt(int index) const {
    // No forms gives an empty name. An index out of range falls back to the first form: with three
    // forms, -1 and 5 both give the name of form 0.
    if (m_forms.isEmpty())
        return {};
    return m_forms.name(index >= 0 && index < m_forms.count() ? index : 0);
}

void CWindowSavedNew::fillAllForms() {
    // The name is looked up first and then selected by its text, so the preselection follows the
    // rule of selectName().
    m_allFormsChoice = nameAt(m_setup.currentFormIndex);
    m_allForms->clear();
    for (int i = 0; i < m_forms.count(); ++i)
        m_allForms->addItem(QString::fromUtf8(m_forms.name(i)));
    selectName(m_allForms, m_allFormsChoice);
}

void CWindowSavedNew::fillCandidates() {
    m_candidates->clear();
    // Clearing the choice first leaves no old name behind when there are no candidates.
    m_candidateChoice.clear();
    if (m_setup.candidates.isEmpty())
        return;
    m_candidateChoice = nameAt(m_setup.candidates.constFirst());
    // Indexes outside the form list are skipped, so the box may have fewer entries than the Setup
    // has candidates. Entries keep the Setup's order.
    for (int index : std::as_const(m_setup.candidates))
        if (index >= 0 && index < m_forms.count())
            m_candidates->addItem(QString::fromUtf8(m_forms.name(index)));
    selectName(m_candidates, m_candidateChoice);
}

// Reads hidden controls too. A list that is empty gives an empty name, so after a switch the
// answer of the list left behind becomes empty on OK.
void CWindowSavedNew::readControls() {
    m_typedName = m_name->text().toUtf8();
    m_allFormsChoice = m_allForms->currentText().toUtf8();
    m_candidateChoice = m_candidates->currentText().toUtf8();
}

void CWindowSavedNew::onSwitch() {
    // Has to come before the lists are cleared, because currentText() of an empty box is empty.
    readControls();
    m_allForms->clear();
    m_candidates->clear();
    // The flag still tells the list shown before the click. Each branch fills its list before
    // showing it and flips the flag, so the next click takes the other branch.
    if (!m_showingAllForms) {
        m_switch->setText(QStringLiteral("Show only corresponding forms"));
        fillAllForms();
        showOnly(m_allForms, true);
        showOnly(m_candidates, false);
        m_showingAllForms = true;
        m_allForms->setFocus();
    } else {
        m_switch->setText(QStringLiteral("Show all forms"));
        fillCandidates();
        showOnly(m_candidates, true);
        showOnly(m_allForms, false);
        m_showingAllForms = false;
        m_candidates->setFocus();
    }
    showOnly(m_name, false);
    m_switch->setEnabled(true);
}

void CWindowSavedNew::accept() {
    // The answers are taken while the controls still hold them. Cancel doesn't come through here,
    // and the members then keep what filling or switching left in them.
    readControls();
    QDialog::accept();
}
