/*
 * Builds the dialog in which one field is edited and keeps m_values in step with its controls. The
 * constructor creates the controls, fills them from the given values and settles which value
 * control is in sight. After that readControls copies the controls into m_values, and applyType
 * arranges them by the type found there. A change of type runs hideValueControls, readControls and
 * applyType in that order, because applyType states only how a type differs from the plain
 * single-line state. OK reads the controls once more before the caller takes values().
 */
#include "CWindowSavedValue.h"

#include "CPassGenerate.h"
#include "NumberBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// applyType compares with these spellings exactly, so they stay in lower case.
const char* const kTypes[] = {"text",   "password", "checkbox", "hidden", "radio",
                              "select", "textarea", "submit",   "image",  "button"};

// Selects the first entry that begins with the text, ignoring case; none when no entry does.
void selectText(QComboBox* box, const QByteArray& text) {
    // An empty text fits the first entry, since every string begins with it. "un" would pick
    // "unchecked", while "1" fits neither check state and leaves the list without a choice.
    const QString wanted = QString::fromUtf8(text);
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).startsWith(wanted, Qt::CaseInsensitive)) {
            box->setCurrentIndex(i);
            return;
        }
    }
    box->setCurrentIndex(-1);
}

// A list without a choice reads as an empty text.
QByteArray chosen(const QComboBox* box) {
    return box->currentIndex() < 0 ? QByteArray() : box->currentText().toUtf8();
}

} // namespace

CWindowSavedValue::CWindowSavedValue(const Values& values, qint32 selectFieldsBy, bool editSavedOptions,
                                     AppSettings& settings, Reporter& reporter, QWidget* owner)
    : QDialog(owner), m_values(values), m_selectFieldsBy(selectFieldsBy), m_editSavedOptions(editSavedOptions),
      m_settings(settings), m_reporter(reporter) {
    setWindowTitle(QStringLiteral("Add/Modify Field"));
    setModal(true);
    setMinimumWidth(380);

    m_type = new QComboBox(this);
    m_name = new QLineEdit(this);
    m_id = new QLineEdit(this);
    m_value = new QLineEdit(this);
    m_multiLine = new QPlainTextEdit(this);
    // Tab would otherwise be typed into the text and the tab order set below would stop here.
    m_multiLine->setTabChangesFocus(true);
    m_multiLine->setMinimumHeight(80);
    m_checkState = new QComboBox(this);
    m_buttonState = new QComboBox(this);
    m_options = new QComboBox(this);
    // The width follows the 20 characters set next, so a long option text does not stretch the
    // dialog.
    m_options->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_options->setMinimumContentsLength(20);
    // The value number edit takes digits only; leaving it brings the number into 1 to 999.
    m_valueNumber = new NumberBox(
        1, 999, 999, [](qint64 typed) { return typed < 1     ? 1
                                               : typed > 999 ? 999
                                                             : int(typed); }, this);
    m_showPassword = new QPushButton(QStringLiteral("&Show password"), this);
    m_generate = new QPushButton(QStringLiteral("&Generate password"), this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // A QDialog makes an auto-default button its default while it has the focus. With this off for
    // the others, Enter stays with OK.
    for (QPushButton* b : {m_showPassword, m_generate, m_cancel})
        b->setAutoDefault(false);
    m_ok->setDefault(true);

    auto* typeLabel = new QLabel(QStringLiteral("&Type"), this);
    auto* nameLabel = new QLabel(QStringLiteral("&Name"), this);
    auto* idLabel = new QLabel(QStringLiteral("I&D"), this);
    m_valueLabel = new QLabel(QStringLiteral("&Value"), this);
    m_valueNumberLabel = new QLabel(QStringLiteral("Value n&umber"), this);
    typeLabel->setBuddy(m_type);
    nameLabel->setBuddy(m_name);
    idLabel->setBuddy(m_id);
    m_valueLabel->setBuddy(m_value);
    m_valueNumberLabel->setBuddy(m_valueNumber);
    m_type->setAccessibleName(QStringLiteral("Type"));
    m_name->setAccessibleName(QStringLiteral("Name"));
    m_id->setAccessibleName(QStringLiteral("ID"));
    // The label names just one control at a time through its buddy, so the five that can stand
    // beside it carry the name themselves.
    for (QWidget* w : std::initializer_list<QWidget*>{m_value, m_multiLine, m_checkState, m_buttonState, m_options})
        w->setAccessibleName(QStringLiteral("Value"));
    m_valueNumber->setAccessibleName(QStringLiteral("Value number"));

    // The value controls share one place; the type decides which one is there.
    auto* grid = new QGridLayout(this);
    grid->addWidget(typeLabel, 0, 0);
    grid->addWidget(m_type, 0, 1, 1, 2);
    grid->addWidget(nameLabel, 1, 0);
    grid->addWidget(m_name, 1, 1, 1, 2);
    grid->addWidget(idLabel, 2, 0);
    grid->addWidget(m_id, 2, 1, 1, 2);
    grid->addWidget(m_valueLabel, 3, 0, Qt::AlignTop);
    for (QWidget* w : std::initializer_list<QWidget*>{m_value, m_multiLine, m_checkState, m_buttonState, m_options})
        grid->addWidget(w, 3, 1, 1, 2, Qt::AlignTop);
    grid->addWidget(m_valueNumberLabel, 4, 0);
    grid->addWidget(m_valueNumber, 4, 1);
    grid->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_showPassword);
    buttons->addWidget(m_generate);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 5, 0, 1, 3);
    grid->setRowStretch(3, 1);

    QWidget* order[] = {m_type,    m_name,        m_id,           m_value,    m_multiLine, m_checkState, m_buttonState,
                        m_options, m_valueNumber, m_showPassword, m_generate, m_ok,        m_cancel};
    // Each call puts one control behind the one before it, so the pairs must be linked from first
    // to last.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(m_ok, &QPushButton::clicked, this, &CWindowSavedValue::accept);
    // Cancel does not restore m_values, which may already hold edited texts; the caller has to
    // check the result of exec() before using values().
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_showPassword, &QPushButton::clicked, this, &CWindowSavedValue::togglePassword);
    connect(m_generate, &QPushButton::clicked, this, &CWindowSavedValue::generatePassword);

    // Opening: the edits take their texts, the lists their entries and choices.
    m_name->setText(QString::fromUtf8(m_values.name));
    m_id->setText(QString::fromUtf8(m_values.id));
    m_value->setText(QString::fromUtf8(m_values.singleLineValue));
    m_multiLine->setPlainText(QString::fromUtf8(m_values.multiLineValue));
    m_valueNumber->setValue(m_values.valueNumber);

    QStringList types;
    for (const char* t : kTypes)
        types << QString::fromLatin1(t);
    types.sort(); // the list shows them in alphabetical order
    m_type->addItems(types);
    // In the sorted list "text" stands before "textarea", so the prefix search finds the right one
    // for a plain text field.
    selectText(m_type, m_values.type);
    m_checkState->addItems({QStringLiteral("checked"), QStringLiteral("unchecked")});
    // Both state lists start from the single-line value. "checked" selects an entry here and none
    // in the button list, "selected" does the reverse, and an empty value selects the first entry
    // of both.
    selectText(m_checkState, m_values.singleLineValue);
    m_buttonState->addItems({QStringLiteral("selected"), QStringLiteral("not selected")});
    selectText(m_buttonState, m_values.singleLineValue);

    hideValueControls();
    // The dialog opens with the password masked, whatever the caller passed in.
    m_values.passwordShown = false;
    // Read before applyType, so that the type has the list's own spelling: a stored "Password" has
    // become "password" by now and matches the comparison there.
    readControls();
    applyType(true);
    // Read again because applyType may just have filled the option list, and optionChoice must
    // reflect its selection.
    readControls();

    // Choosing a type puts its value control in place.
    connect(m_type, &QComboBox::activated, this, [this](int) {
        // The old type's control has to go first, as it shares its place with the new one. The new
        // type must be in m_values before applyType looks at it.
        hideValueControls();
        readControls();
        applyType(false);
    });
    m_type->setFocus();
}

void CWindowSavedValue::showControl(QWidget* control, bool enabled) {
    control->setVisible(true);
    control->setEnabled(enabled);
}

// Restores the state that applyType starts from: the single-line edit visible, enabled and
// unmasked, with the label pointing to it. Types without a branch there, such as "text", "hidden"
// and "radio", simply keep this state.
void CWindowSavedValue::hideValueControls() {
    for (QWidget* w : std::initializer_list<QWidget*>{m_checkState, m_buttonState, m_options, m_multiLine,
                                                      m_showPassword, m_generate, m_valueNumber, m_valueNumberLabel}) {
        w->setVisible(false);
        w->setEnabled(false);
    }
    showControl(m_value);
    m_value->setEchoMode(QLineEdit::Normal);
    m_valueLabel->setBuddy(m_value);
}

// Expects hideValueControls and readControls to have run. fillOptions is true only on opening; a
// later change of type leaves the option list alone, so its entries and choice survive a switch
// away from "select" and back.
void CWindowSavedValue::applyType(bool fillOptions) {
    const QByteArray& type = m_values.type;
    if (type == "password") {
        // passwordShown outlasts a change of type, so the echo mode and the button text are both
        // set from it again.
        m_value->setEchoMode(m_values.passwordShown ? QLineEdit::Normal : QLineEdit::Password);
        m_showPassword->setText(m_values.passwordShown ? QStringLiteral("Hide &password")
                                                       : QStringLiteral("&Show password"));
        showControl(m_showPassword);
        showControl(m_generate);
    } else if (type == "textarea") {
        m_value->hide();
        m_value->setEnabled(false);
        showControl(m_multiLine);
        // The label's shortcut must lead to the control that is now in sight, not to the hidden
        // edit.
        m_valueLabel->setBuddy(m_multiLine);
    } else if (type == "checkbox") {
        m_value->hide();
        m_value->setEnabled(false);
        showControl(m_checkState);
        m_valueLabel->setBuddy(m_checkState);
    } else if (type == "submit" || type == "image" || type == "button") {
        m_value->hide();
        m_value->setEnabled(false);
        showControl(m_buttonState);
        m_valueLabel->setBuddy(m_buttonState);
    } else if (type == "select" && !m_editSavedOptions) {
        // Both stay in sight; the setting says which of them the fill uses.
        m_value->setEnabled(m_selectFieldsBy == 1);
        showControl(m_valueNumberLabel, m_selectFieldsBy == 0);
        showControl(m_valueNumber, m_selectFieldsBy == 0);
    } else if (type == "select") {
        m_value->hide();
        m_value->setEnabled(false);
        if (fillOptions) {
            // The first item added to an empty list becomes current by itself, so the choice is
            // set explicitly afterwards, even when it is none.
            m_options->clear();
            for (const QByteArray& option : std::as_const(m_values.options))
                m_options->addItem(QString::fromUtf8(option));
            // The value number counts from 1 and the list from 0: number 3 selects index 2. With
            // just two options that index is out of range and nothing is selected.
            const int chosenOption = m_values.valueNumber - 1;
            m_options->setCurrentIndex(chosenOption >= 0 && chosenOption < m_options->count() ? chosenOption : -1);
        }
        showControl(m_options);
        m_valueLabel->setBuddy(m_options);
    }
}

// Hidden controls are read as well, so what was entered for one type is still there after
// switching to another. passwordShown and options have no control to be read from and stay as they
// are.
void CWindowSavedValue::readControls() {
    m_values.type = chosen(m_type);
    m_values.name = m_name->text().toUtf8();
    m_values.id = m_id->text().toUtf8();
    m_values.singleLineValue = m_value->text().toUtf8();
    m_values.multiLineValue = m_multiLine->toPlainText().toUtf8();
    m_values.checkBoxState = chosen(m_checkState);
    m_values.buttonState = chosen(m_buttonState);
    m_values.optionChoice = chosen(m_options);
    m_values.valueNumber = m_valueNumber->value();
}

void CWindowSavedValue::togglePassword() {
    // Brings the type up to date for the check below; for other types the call changes nothing.
    readControls();
    if (m_values.type != "password")
        return;
    m_values.passwordShown = !m_values.passwordShown;
    m_showPassword->setText(m_values.passwordShown ? QStringLiteral("Hide &password")
                                                   : QStringLiteral("&Show password"));
    // The echo mode affects only the display; text() still returns the real password.
    m_value->setEchoMode(m_values.passwordShown ? QLineEdit::Normal : QLineEdit::Password);
    m_value->update();
}

void CWindowSavedValue::generatePassword() {
    QByteArray password;
    bool ok = false;
    // A generator that was set takes the place of the dialog and reports through its result
    // whether there is a password to use.
    if (m_generator) {
        ok = m_generator(&password);
    } else {
        CPassGenerate generator(m_settings, m_reporter, this);
        ok = generator.exec() == QDialog::Accepted;
        password = generator.password();
    }
    // Without a confirmed password the field keeps its present value.
    if (!ok)
        return;
    m_values.singleLineValue = password;
    // The edit has to take the password too, because the next readControls overwrites m_values
    // from it.
    m_value->setText(QString::fromUtf8(password));
}

void CWindowSavedValue::accept() {
    // A number still being typed must become the box's value before readControls asks for it.
    m_valueNumber->interpretText();
    readControls();
    QDialog::accept();
}
