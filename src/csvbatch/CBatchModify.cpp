/*
 * Builds the dialog that collects one set of changes for many forms, and checks that set before
 * handing it over. Clicks on the check boxes run applyEnableRules, which decides the controls that
 * can be used and empties the text of those that can't. Apply then reads the controls into a local
 * Changes, asks for confirmations and tests the field part. Only when nothing was refused does it
 * store the set in m_changes and accept the dialog. No form is touched here: the caller reads
 * changes() after the dialog was accepted.
 */
#include "CBatchModify.h"

#include "DialogParts.h"
#include "TextRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dialogparts;

namespace {

const QString kAttention = QStringLiteral("ATTENTION!");
const QString kWarning = QStringLiteral("Warning");

// The edits hold UTF-16 text while Changes holds byte arrays, so texts are converted to UTF-8
// here, with white space still as typed.
QByteArray textOf(const QLineEdit* edit) {
    return edit->text().toUtf8();
}

} // namespace

CBatchModify::CBatchModify(Reporter& reporter, QWidget* owner) : QDialog(owner), m_reporter(reporter) {
    setWindowTitle(QStringLiteral("Forms Batch"));
    setModal(true);
    const char* texts[8] = {"Change &title to",       "Change &url to",        "Change &action to",
                            "Change fields &linking", "Change &field",         "Change field &name to",
                            "Change field t&ype to",  "Change field &value to"};
    // The index of a box is its meaning for the whole class: 0 to 3 are form settings, 4 opens the
    // field part, and 5 to 7 are the changes within it. Reordering the texts would break the
    // layout, the enable rules, Apply and the accessors in the header.
    for (int i = 0; i < 8; ++i)
        m_checks[i] = new QCheckBox(QString::fromLatin1(texts[i]), this);
    m_title = new QLineEdit(this);
    m_url = new QLineEdit(this);
    m_action = DropDown(FillActionLabels(), this);
    // Only the first two linking labels are offered. Apply passes on the index in this list, so
    // the entries must stay at the start of LinkingLabels.
    m_linking = DropDown(LinkingLabels().mid(0, 2), this);
    m_currentName = new QLineEdit(this);
    m_currentType = DropDown(FieldTypes(), this);
    // Index -1 shows no type at all, and Apply turns it into an empty byte array. The user thus
    // has to pick a type instead of getting the first one unnoticed.
    m_currentType->setCurrentIndex(-1);
    m_newName = new QLineEdit(this);
    m_newType = DropDown(FieldTypes(), this);
    m_newType->setCurrentIndex(-1);
    m_newValue = new QLineEdit(this);
    // The controls a check box unlocks are named after it.
    const std::pair<QWidget*, int> named[] = {{m_title, 0},   {m_url, 1},     {m_action, 2},  {m_linking, 3},
                                              {m_newName, 5}, {m_newType, 6}, {m_newValue, 7}};
    for (const auto& [control, check] : named)
        control->setAccessibleName(Stripped(m_checks[check]->text()));
    m_currentNameLabel = LabelFor(QStringLiteral("Field na&me"), m_currentName, this);
    m_currentTypeLabel = LabelFor(QStringLiteral("Field ty&pe"), m_currentType, this);
    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    m_apply->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Push buttons in a dialog are auto-default. Without this, Cancel would take over from Apply
    // as the default button when it gets the focus.
    m_cancel->setAutoDefault(false);

    auto* forms = new QGroupBox(QStringLiteral("Modify Form(s)"), this);
    auto* formsGrid = new QGridLayout(forms);
    formsGrid->addWidget(m_checks[0], 0, 0);
    formsGrid->addWidget(m_title, 0, 1);
    formsGrid->addWidget(m_checks[1], 1, 0);
    formsGrid->addWidget(m_url, 1, 1);
    formsGrid->addWidget(m_checks[2], 2, 0);
    formsGrid->addWidget(m_action, 2, 1);
    formsGrid->addWidget(m_checks[3], 3, 0);
    formsGrid->addWidget(m_linking, 3, 1);

    auto* field = new QGroupBox(QStringLiteral("Modify Form(s) field"), this);
    auto* fieldLayout = new QVBoxLayout(field);
    fieldLayout->addWidget(m_checks[4]);
    auto* current = new QGroupBox(QStringLiteral("Field you want to change"), field);
    auto* currentGrid = new QGridLayout(current);
    currentGrid->addWidget(m_currentNameLabel, 0, 0);
    currentGrid->addWidget(m_currentName, 0, 1);
    currentGrid->addWidget(m_currentTypeLabel, 1, 0);
    currentGrid->addWidget(m_currentType, 1, 1);
    fieldLayout->addWidget(current);
    auto* changeGrid = new QGridLayout;
    changeGrid->addWidget(m_checks[5], 0, 0);
    changeGrid->addWidget(m_newName, 0, 1);
    changeGrid->addWidget(m_checks[6], 1, 0);
    changeGrid->addWidget(m_newType, 1, 1);
    changeGrid->addWidget(m_checks[7], 2, 0);
    changeGrid->addWidget(m_newValue, 2, 1);
    fieldLayout->addLayout(changeGrid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(forms);
    layout->addWidget(field);
    layout->addLayout(buttons);

    // Tab order is set pair by pair, so this array is the complete keyboard path through both
    // groups. A new control has to be added here at its place.
    QWidget* order[] = {m_checks[0], m_title,     m_checks[1],   m_url,         m_checks[2], m_action,  m_checks[3],
                        m_linking,   m_checks[4], m_currentName, m_currentType, m_checks[5], m_newName, m_checks[6],
                        m_newType,   m_checks[7], m_newValue,    m_apply,       m_cancel};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // clicked is emitted for user clicks and click(), but not for setChecked. That lets
    // applyEnableRules uncheck boxes without calling itself again; code that uses setChecked gets
    // no update of the controls.
    for (QCheckBox* check : m_checks)
        connect(check, &QCheckBox::clicked, this, &CBatchModify::applyEnableRules);
    connect(m_apply, &QPushButton::clicked, this, &CBatchModify::Apply);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    applyEnableRules();
    m_checks[0]->setFocus();
}

// Works out every enabled state afresh from the check boxes, so it can run at any time and in any
// number. The lambda ties a control to its box and empties the edit passed as third argument;
// lists are passed with nullptr and keep their selection while disabled.
void CBatchModify::applyEnableRules() {
    const auto unlock = [](QCheckBox* check, QWidget* control, QLineEdit* emptied) {
        control->setEnabled(check->isChecked());
        if (emptied && !check->isChecked())
            emptied->clear();
    };
    unlock(m_checks[0], m_title, m_title);
    unlock(m_checks[1], m_url, m_url);
    unlock(m_checks[2], m_action, nullptr);
    unlock(m_checks[3], m_linking, nullptr);
    const bool field = m_checks[4]->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_checks[5], m_checks[6], m_checks[7], m_currentNameLabel,
                                                      m_currentTypeLabel, m_currentName, m_currentType})
        w->setEnabled(field);
    // Must come before the last three unlock calls, which read boxes 5 to 7. For example, with box
    // 5 checked, clearing box 4 unchecks box 5 here, and unlock then disables the new name. The
    // current name has no box of its own, so it is emptied here.
    if (!field) {
        for (int i = 5; i < 8; ++i)
            m_checks[i]->setChecked(false);
        m_currentName->clear();
        m_newName->clear();
        m_newValue->clear();
    }
    unlock(m_checks[5], m_newName, m_newName);
    unlock(m_checks[6], m_newType, nullptr);
    unlock(m_checks[7], m_newValue, m_newValue);
}

void CBatchModify::Apply() {
    bool any = false;
    // Boxes 5 to 7 are not counted, because they can only be used while box 4 is checked.
    for (int i = 0; i < 5; ++i)
        any = any || m_checks[i]->isChecked();
    if (!any) {
        m_reporter.attention(QStringLiteral("No option(s) checked!"));
        return;
    }
    if (!m_reporter.question(kWarning, QString(),
                             QStringLiteral("Are you sure you want to change data in selected Form(s)? Action "
                                            "can't be undone!")))
        return;
    // Collected in a local copy, so that each early return below leaves m_changes as it was and
    // the dialog open for correction.
    Changes c;
    c.title = m_checks[0]->isChecked();
    c.url = m_checks[1]->isChecked();
    c.action = m_checks[2]->isChecked();
    c.linking = m_checks[3]->isChecked();
    c.field = m_checks[4]->isChecked();
    c.fieldName = m_checks[5]->isChecked();
    c.fieldType = m_checks[6]->isChecked();
    c.fieldValue = m_checks[7]->isChecked();
    // The indexes and texts are read even when their box is unchecked. The flags above decide
    // whether a value counts.
    c.newAction = m_action->currentIndex();
    c.newLinking = m_linking->currentIndex();
    c.currentType = m_currentType->currentIndex() >= 0 ? m_currentType->currentText().toUtf8() : QByteArray();
    c.newType = m_newType->currentIndex() >= 0 ? m_newType->currentText().toUtf8() : QByteArray();
    c.currentName = TrimWhiteSpace(textOf(m_currentName));
    c.newName = TrimWhiteSpace(textOf(m_newName));
    c.newValue = TrimWhiteSpace(textOf(m_newValue));
    // The titles are judged as typed, and used trimmed.
    if (c.title && textOf(m_title).isEmpty() &&
        !m_reporter.question(kWarning, QString(),
                             QStringLiteral("Are you sure you want to change title value to empty?")))
        return;
    if (c.url && textOf(m_url).isEmpty() &&
        !m_reporter.question(kWarning, QString(),
                             QStringLiteral("Are you sure you want to change url value to empty?")))
        return;
    c.newTitle = TrimWhiteSpace(textOf(m_title));
    c.newUrl = TrimWhiteSpace(textOf(m_url));
    // The field to change is found by name and type together, so both are required, and at least
    // one of the three changes must be chosen.
    if (c.field) {
        if (c.currentType.isEmpty() || c.currentName.isEmpty()) {
            m_reporter.attention(QStringLiteral("To change field information, you should enter current field name "
                                                "and select current field type!"));
            return;
        }
        if (!c.fieldName && !c.fieldType && !c.fieldValue) {
            m_reporter.attention(
                QStringLiteral("To change field information, you should select items you want to change!"));
            return;
        }
    }
    // The flags for name, type and value need no test of c.field: clicking box 4 off has unchecked
    // their boxes too.
    if (c.fieldName && c.newName.isEmpty()) {
        m_reporter.attention(QStringLiteral("You should enter new field name!"));
        return;
    }
    if (c.fieldType && c.newType.isEmpty()) {
        m_reporter.attention(QStringLiteral("You should select new field type!"));
        return;
    }
    // Unlike title and url, the value is judged after trimming, so one made only of white space
    // asks this question as well.
    if (c.fieldValue && c.newValue.isEmpty() &&
        !m_reporter.question(kWarning, QString(),
                             QStringLiteral("Are you sure you want to change '%1' field value to empty?")
                                 .arg(QString::fromUtf8(c.currentName))))
        return;
    m_changes = c;
    accept();
}
