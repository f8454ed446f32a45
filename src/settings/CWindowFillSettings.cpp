/*
 * Builds the form-filling settings page, shows the stored AppSettings in its controls and writes
 * them back on Apply. Load copies settings to controls and Apply copies the other way, so an edit
 * stays in the controls until Apply and is undone by Reset, which calls Load again. User actions
 * reach userChanged, which enables both buttons. The constructor creates the controls first, then
 * connects them and loads last, since Load touches nearly all of them.
 */
#include "CWindowFillSettings.h"

#include "SettingsHost.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QComboBox* list(const QString& name, const QStringList& items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItems(items);
    box->setAccessibleName(name);
    return box;
}

// A list shows the item of the stored number; a number without an item shows none.
void showNumber(QComboBox* box, qint32 number) {
    // With three items, 2 selects the last one and 3 selects none. Apply skips a list without a
    // selection, so such a number survives in the settings.
    box->setCurrentIndex(number >= 0 && number < box->count() ? number : -1);
}

} // namespace

CWindowFillSettings::CWindowFillSettings(AppSettings& settings, SettingsHost& host, QWidget* parent)
    : CSettingsPage(354, QSize(560, 535), parent), m_settings(settings), m_host(host) {
    setObjectName(QStringLiteral("CWindowFillSettings"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    m_pageIdentification = list(QStringLiteral("Page identification"),
                                {QStringLiteral("By page url"), QStringLiteral("By page title")}, this);
    m_pageIdentification->setObjectName(QStringLiteral("list1091"));
    form->addRow(QStringLiteral("Page identification"), m_pageIdentification);

    // Adds the check box to the page at once, so the order of these calls is the order on the
    // page.
    auto box = [this, layout](const char* text, const char* objectName) {
        auto* b = new QCheckBox(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(objectName));
        layout->addWidget(b);
        connect(b, &QCheckBox::clicked, this, &CWindowFillSettings::userChanged);
        return b;
    };
    m_fillOnlyEmpty = box("Fill only empty fields", "check700");
    m_useCurrentForm = box("Use current form for filling and submiting", "check1129");

    auto* delayRow = new QHBoxLayout;
    auto* delayLabel = new QLabel(QStringLiteral("Delay between form filling and submitting in milliseconds"), this);
    m_delay = new QSpinBox(this);
    m_delay->setObjectName(QStringLiteral("edit1081"));
    // The edit takes any number as typed; leaving it clamps to 1 to 60000.
    m_delay->setRange(0, 999999);
    m_delay->setAccessibleName(delayLabel->text());
    delayLabel->setBuddy(m_delay);
    delayRow->addWidget(delayLabel);
    delayRow->addWidget(m_delay);
    delayRow->addStretch();
    layout->addLayout(delayRow);

    m_fullDropDown = box("Get full list of drop down fields", "check1079");

    auto* selectGroup = new QGroupBox(QStringLiteral("Set 'select' type fields to:"), this);
    auto* selectLayout = new QHBoxLayout(selectGroup);
    // The two buttons are exclusive because they share selectGroup as their parent: checking one
    // unchecks the other.
    m_byNumber = new QRadioButton(QStringLiteral("Use value's number"), selectGroup);
    m_byNumber->setObjectName(QStringLiteral("radio1130"));
    m_byValue = new QRadioButton(QStringLiteral("Use value"), selectGroup);
    m_byValue->setObjectName(QStringLiteral("radio1131"));
    selectLayout->addWidget(m_byNumber);
    selectLayout->addWidget(m_byValue);
    selectLayout->addStretch();
    layout->addWidget(selectGroup);
    for (QRadioButton* r : {m_byNumber, m_byValue})
        connect(r, &QRadioButton::clicked, this, &CWindowFillSettings::userChanged);

    m_onClick = box("Use the java script 'on click' method", "check705");
    m_idFromName = box("'ID'='Name' if 'ID' field is empty", "check704");
    m_nameFromId = box("'Name'='ID' if 'Name' field is empty", "check703");

    auto* goForm = new QFormLayout;
    m_afterGo = list(QStringLiteral("After clicking the 'Go' button"),
                     {QStringLiteral("Open form in the same tab"), QStringLiteral("Open form in a new tab"),
                      QStringLiteral("Open form in a new window")},
                     this);
    m_afterGo->setObjectName(QStringLiteral("list1092"));
    goForm->addRow(QStringLiteral("After clicking the 'Go' button"), m_afterGo);
    layout->addLayout(goForm);
    m_minimize = box("Minimize program after clicking the 'Go' button", "check1132");

    auto* defaults = new QGroupBox(QStringLiteral("Default form settings"), this);
    auto* defaultsForm = new QFormLayout(defaults);
    m_linking =
        list(QStringLiteral("Form fields linking"),
             {QStringLiteral("By field name and field type"), QStringLiteral("By field order number and field type"),
              QStringLiteral("By field ID and field type")},
             defaults);
    m_linking->setObjectName(QStringLiteral("list1089"));
    m_fillAction = list(
        QStringLiteral("Fill form action"),
        {QStringLiteral("No action"), QStringLiteral("Fill form"), QStringLiteral("Fill & submit form")}, defaults);
    m_fillAction->setObjectName(QStringLiteral("list1078"));
    defaultsForm->addRow(QStringLiteral("Form fields linking"), m_linking);
    defaultsForm->addRow(QStringLiteral("Fill form action"), m_fillAction);
    layout->addWidget(defaults);
    layout->addStretch();

    // Creates m_apply and m_reset, which are null until now, so it must come before they are
    // connected and before setApplyEnabled.
    addApplyAndReset(layout);

    // A list marks the page changed only when the chosen number differs from the stored one.
    const struct {
        QComboBox* box;
        qint32 AppSettings::*field;
    } lists[] = {
        {m_pageIdentification, &AppSettings::pageIdentification},
        {m_afterGo, &AppSettings::afterGoAction},
        {m_linking, &AppSettings::defaultFieldsLinking},
        {m_fillAction, &AppSettings::defaultFillAction},
    };
    for (const auto& l : lists) {
        // Both values are copied for the lambda, which outlives the local table. The setting
        // itself is read when the signal comes, so after an Apply the choice is compared with the
        // newly stored number. With 1 stored, choosing 2 marks the page; going back to 1 does not
        // take the mark away.
        QComboBox* b = l.box;
        auto field = l.field;
        connect(b, &QComboBox::activated, this, [this, b, field](int index) {
            if (index != m_settings.*field)
                userChanged();
        });
    }
    // This signal comes while the user types, so with 100 stored, entering 250 marks the page at
    // the first digit. It also comes when the program sets the value, which is why Load blocks it.
    connect(m_delay, &QSpinBox::valueChanged, this, [this](int value) {
        if (value != m_settings.fillSubmitDelayMs)
            userChanged();
    });
    // Runs when the edit loses focus or Enter is pressed: 0 becomes 1 and 75000 becomes 60000. A
    // changed value goes through the handler above again.
    connect(m_delay, &QSpinBox::editingFinished, this,
            [this] { m_delay->setValue(qBound(1, m_delay->value(), 60000)); });
    connect(m_apply, &QPushButton::clicked, this, &CWindowFillSettings::Apply);
    connect(m_reset, &QPushButton::clicked, this, &CWindowFillSettings::Reset);

    // Within the constructor this call reaches this class's own Load. The page then starts with
    // nothing to apply or reset.
    Load();
    setApplyEnabled(false);
}

// Serves the constructor, Reset and Apply. Only the delay needs its signals blocked: the check
// boxes and radio buttons are connected through clicked and the lists through activated, and
// neither signal is sent for values set by the program. A new control connected through a signal
// that is sent then must be blocked here too, or loading would mark the page changed.
void CWindowFillSettings::Load() {
    // Showing the stored values is not a change of the user's.
    const QSignalBlocker blockDelay(m_delay);
    showNumber(m_pageIdentification, m_settings.pageIdentification);
    m_fillOnlyEmpty->setChecked(m_settings.fillOnlyEmptyFields);
    m_useCurrentForm->setChecked(m_settings.useCurrentForm);
    m_delay->setValue(m_settings.fillSubmitDelayMs);
    m_fullDropDown->setChecked(m_settings.fullDropDownList);
    // Unchecking the checked button of an exclusive pair has no effect, so the switch from 0 to 1
    // happens in the second call, which unchecks the first button. A number other than 0 or 1
    // checks neither on a new page, and Apply then keeps it.
    m_byNumber->setChecked(m_settings.selectFieldsBy == 0);
    m_byValue->setChecked(m_settings.selectFieldsBy == 1);
    m_onClick->setChecked(m_settings.useOnClickMethod);
    m_idFromName->setChecked(m_settings.idFromNameIfEmpty);
    m_nameFromId->setChecked(m_settings.nameFromIdIfEmpty);
    showNumber(m_afterGo, m_settings.afterGoAction);
    m_minimize->setChecked(m_settings.minimizeAfterGo);
    showNumber(m_linking, m_settings.defaultFieldsLinking);
    showNumber(m_fillAction, m_settings.defaultFillAction);
}

// Writes the controls into the settings, shows the result again and has the host save it.
void CWindowFillSettings::Apply() {
    // Takes in the typed text before the value is read. Apply can be pressed by its keyboard
    // shortcut without the edit losing focus, so the clamp made on leaving the edit may not have
    // run and is repeated here.
    m_delay->interpretText();
    m_delay->setValue(qBound(1, m_delay->value(), 60000));
    m_settings.fillOnlyEmptyFields = m_fillOnlyEmpty->isChecked();
    m_settings.nameFromIdIfEmpty = m_nameFromId->isChecked();
    m_settings.idFromNameIfEmpty = m_idFromName->isChecked();
    m_settings.useOnClickMethod = m_onClick->isChecked();
    m_settings.fullDropDownList = m_fullDropDown->isChecked();
    m_settings.useCurrentForm = m_useCurrentForm->isChecked();
    m_settings.fillSubmitDelayMs = m_delay->value();
    // An index of -1 means that the stored number has no item and the user chose none; the number
    // is then kept. The same holds for the other three lists.
    if (m_fillAction->currentIndex() >= 0)
        m_settings.defaultFillAction = m_fillAction->currentIndex();
    if (m_linking->currentIndex() >= 0)
        m_settings.defaultFieldsLinking = m_linking->currentIndex();
    if (m_afterGo->currentIndex() >= 0)
        m_settings.afterGoAction = m_afterGo->currentIndex();
    m_settings.minimizeAfterGo = m_minimize->isChecked();
    if (m_pageIdentification->currentIndex() >= 0)
        m_settings.pageIdentification = m_pageIdentification->currentIndex();
    if (m_byNumber->isChecked())
        m_settings.selectFieldsBy = 0;
    else if (m_byValue->isChecked())
        m_settings.selectFieldsBy = 1;
    Load();
    // The base class is named on purpose: the override in CSettingsPage runs Reset, while only the
    // change mark is to be cleared here.
    CPage::resetChanges();
    setApplyEnabled(false);
    // Comes last, when the settings are complete and the page no longer counts as changed.
    m_host.saveSettingsAndForms();
}
