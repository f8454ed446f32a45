/*
 * Shows and edits one saved form, found by its index in the host's form list. Name, title, address
 * and the two choices are edited as copies: a change marks the page, Save() checks and writes them
 * back, and ResetEditorPage() loads the stored values again. The field commands work differently,
 * changing the form's field list directly, rebuilding the shown list through RefreshFieldList()
 * and saving the file at once. m_selectedFieldIndex carries the selection across such a rebuild,
 * and m_loading keeps the page's own writing from counting as a user change.
 */
#include "CWindowSavedNewItem.h"

#include "CCustomList.h"
#include "TextRules.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace {

const QString kAttention = QStringLiteral("ATTENTION!");
const QString kWarning = QStringLiteral("Warning");
const QString kRecordIncorrect = QStringLiteral("This record is incorrect. Please, enter another record.");

// The position in the table is the number stored with the form: 0 is "No action" and 2 is "Fill &
// submit form". Reordering the texts would change the meaning of saved forms.
const char* const kFillActions[] = {"No action", "Fill form", "Fill & submit form"};
// Stored by position too, like the fill actions.
const char* const kLinkings[] = {"By field name and field type", "By field order number and field type",
                                 "By field ID and field type"};

// Settings rows: label and control side by side, the three page buttons to the right.
constexpr int kRowTop = 12;
// Row n starts at 12 + n * 28, so row 3 lies at 96. The step leaves 6 pixels between controls of
// height 22.
constexpr int kRowStep = 28;
constexpr int kRowHeight = 22;
constexpr int kLabelLeft = 10;
constexpr int kLabelWidth = 120;
constexpr int kControlLeft = 135;
constexpr int kControlWidth = 220;
constexpr int kButtonLeft = 365;
constexpr int kButtonWidth = 75;

// Places the label and its control on the same row and ties them together, so that the label's
// shortcut moves the focus to the control.
QLabel* rowLabel(const QString& text, QWidget* buddy, int row, QWidget* page) {
    auto* label = new QLabel(text, page);
    label->setBuddy(buddy);
    label->setGeometry(kLabelLeft, kRowTop + row * kRowStep, kLabelWidth, kRowHeight);
    QString name = text;
    // remove() edits the string in place, hence the copy: "Form fields &linking" is read out as
    // "Form fields linking" while the label keeps its shortcut mark.
    buddy->setAccessibleName(name.remove(QLatin1Char('&')));
    buddy->setGeometry(kControlLeft, kRowTop + row * kRowStep, kControlWidth, kRowHeight);
    return label;
}

} // namespace

CWindowSavedNewItem::CWindowSavedNewItem(EditorHost& host, int formIndex, QWidget* parent)
    : CPage(10101 + formIndex, QSize(450, 500), parent), m_host(host), m_formIndex(formIndex) {
    // The controls must exist before anything is loaded, since loading and the button update write
    // to them.
    buildControls();
    if (m_host.forms().count() > 0)
        LoadEditorPage();
    // Needed for the case without forms, where loading, which ends in the same update, is skipped.
    UpdateFieldButtons();
    resize(minimumPageSize());
}

void CWindowSavedNewItem::buildControls() {
    setMinimumSize(minimumPageSize());
    // The frame first, so that the list and the buttons lie above it.
    m_fieldsBox = new QGroupBox(QStringLiteral("Form Fields"), this);

    m_name = new QLineEdit(this);
    m_title = new QLineEdit(this);
    m_url = new QLineEdit(this);
    m_fillAction = new QComboBox(this);
    m_linking = new QComboBox(this);
    rowLabel(QStringLiteral("&Form"), m_name, 0, this);
    rowLabel(QStringLiteral("&Title"), m_title, 1, this);
    rowLabel(QStringLiteral("&Url"), m_url, 2, this);
    rowLabel(QStringLiteral("Fill form &action"), m_fillAction, 3, this);
    rowLabel(QStringLiteral("Form fields &linking"), m_linking, 4, this);
    for (const char* text : kFillActions)
        m_fillAction->addItem(QString::fromLatin1(text));
    for (const char* text : kLinkings)
        m_linking->addItem(QString::fromLatin1(text));
    m_fillAction->setCurrentIndex(0);
    // No linking is shown until a form is loaded; setting it explicitly also undoes the first
    // entry that a filled box selects by itself.
    m_linking->setCurrentIndex(-1);

    m_reset = new QPushButton(QStringLiteral("&Reset"), this);
    m_save = new QPushButton(QStringLiteral("&Save"), this);
    m_go = new QPushButton(QStringLiteral("&Go"), this);
    m_reset->setGeometry(kButtonLeft, kRowTop, kButtonWidth, kRowHeight + 2);
    m_save->setGeometry(kButtonLeft, kRowTop + kRowStep, kButtonWidth, kRowHeight + 2);
    m_go->setGeometry(kButtonLeft, kRowTop + 2 * kRowStep, kButtonWidth, kRowHeight + 2);
    // Both start disabled because there is nothing to save or reset yet; markChange() enables them
    // together.
    m_reset->setEnabled(false);
    m_save->setEnabled(false);

    m_updateCsv = new QPushButton(QStringLiteral("Update from &CSV"), this);
    m_list = new CCustomList(this);
    m_list->setAccessibleName(QStringLiteral("Form Fields"));
    m_list->setColumns({{QStringLiteral("N"), 30, Qt::AlignCenter, {}},
                        {QStringLiteral("Type"), 70, Qt::AlignCenter, {}},
                        {QStringLiteral("Name"), 110, Qt::AlignCenter, {}},
                        {QStringLiteral("ID"), 110, Qt::AlignCenter, {}},
                        {QStringLiteral("Value"), 110, Qt::AlignCenter, {}}});
    m_add = new QPushButton(QStringLiteral("A&dd"), this);
    m_add->setDefault(true);
    m_modify = new QPushButton(QStringLiteral("&Modify"), this);
    m_copy = new QPushButton(QStringLiteral("C&opy"), this);
    m_paste = new QPushButton(QStringLiteral("&Paste"), this);
    m_delete = new QPushButton(QStringLiteral("D&elete"), this);

    // The tab order as one row of controls: each neighbouring pair is linked, which is why the
    // loop starts at 1.
    QWidget* order[] = {m_name,      m_title, m_url, m_fillAction, m_linking, m_reset, m_save,  m_go,
                        m_updateCsv, m_list,  m_add, m_modify,     m_copy,    m_paste, m_delete};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // textChanged also fires for setText(), so the handler needs m_loading to tell typing from
    // loading.
    for (QLineEdit* edit : {m_name, m_title, m_url})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!m_loading)
                markChange();
        });
    // activated reports the user's choice and not setCurrentIndex(), so no loading flag is needed
    // here. Picking the stored value marks nothing, but it doesn't take back an earlier mark
    // either.
    connect(m_fillAction, &QComboBox::activated, this, [this](int index) {
        m_editedFillAction = index;
        if (formExists() && index != m_host.forms().at(m_formIndex).fillAction)
            markChange();
    });
    connect(m_linking, &QComboBox::activated, this, [this](int index) {
        m_editedLinking = index;
        if (formExists() && index != m_host.forms().at(m_formIndex).fieldsLinking)
            markChange();
    });
    connect(m_reset, &QPushButton::clicked, this, &CWindowSavedNewItem::ResetEditorPage);
    connect(m_save, &QPushButton::clicked, this, &CWindowSavedNewItem::Save);
    connect(m_go, &QPushButton::clicked, this, &CWindowSavedNewItem::Go);
    connect(m_updateCsv, &QPushButton::clicked, this, &CWindowSavedNewItem::UpdateFromCsv);
    connect(m_add, &QPushButton::clicked, this, &CWindowSavedNewItem::Add);
    connect(m_modify, &QPushButton::clicked, this, &CWindowSavedNewItem::Modify);
    connect(m_copy, &QPushButton::clicked, this, &CWindowSavedNewItem::Copy);
    connect(m_paste, &QPushButton::clicked, this, &CWindowSavedNewItem::Paste);
    connect(m_delete, &QPushButton::clicked, this, &CWindowSavedNewItem::Delete);
    // Keeps Modify, Copy and Delete in step with the selection; RefreshFieldList() blocks this
    // signal and makes the call itself.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CWindowSavedNewItem::UpdateFieldButtons);
}

void CWindowSavedNewItem::resizeEvent(QResizeEvent* event) {
    CPage::resizeEvent(event);
    const int w = width();
    const int h = height();
    // Five buttons of 70 and margins of 10 and 15 take 375 pixels, and the rest is shared by four
    // gaps. At width 450 the gap is 75 / 4 = 18, giving left edges 10, 98, 186 and 274. Delete is
    // placed from the right edge at 365, so its gap of 21 takes the remainder of the division.
    const int q = (w - 375) / 4;
    // The list ends 5 pixels above the button row and the frame encloses both: at height 500 the
    // list ends at 458, the buttons run from 463 to 483 and the frame ends at 488.
    m_list->setGeometry(10, 183, w - 25, h - 225);
    m_fieldsBox->setGeometry(7, 151, w - 19, h - 163);
    m_updateCsv->setGeometry(w - 125, 161, 110, 20);
    m_add->setGeometry(10, h - 37, 70, 20);
    m_modify->setGeometry(q + 80, h - 37, 70, 20);
    m_copy->setGeometry(2 * q + 150, h - 37, 70, 20);
    m_paste->setGeometry(3 * q + 220, h - 37, 70, 20);
    m_delete->setGeometry(w - 85, h - 37, 70, 20);
}

// Index and page number change together. The controls are not reloaded, so edits not yet saved
// stay on the page.
void CWindowSavedNewItem::setFormIndex(int formIndex) {
    m_formIndex = formIndex;
    setPageNumber(10101 + formIndex);
}

// The flag is what the main window asks about, the buttons are what the user sees; both are set
// here so that they agree.
void CWindowSavedNewItem::markChange() {
    markChanged();
    setChangeButtons(true);
}

void CWindowSavedNewItem::setChangeButtons(bool enabled) {
    m_save->setEnabled(enabled);
    m_reset->setEnabled(enabled);
}

// Copies the stored settings into the controls. Without withName a name being typed is left alone.
void CWindowSavedNewItem::loadSettings(bool withName) {
    const FormRecord& form = m_host.forms().at(m_formIndex);
    // The number is kept apart from the box because it may lie outside the box's entries. A stored
    // 7 changes no selection, yet stays in m_editedFillAction, and Save() writes it back unless
    // the user picks another action.
    m_editedFillAction = form.fillAction;
    if (form.fillAction >= 0 && form.fillAction < m_fillAction->count())
        m_fillAction->setCurrentIndex(form.fillAction);
    // The linking follows the same rule: the stored number is kept even when the box has no entry
    // for it.
    m_editedLinking = form.fieldsLinking;
    if (form.fieldsLinking >= 0 && form.fieldsLinking < m_linking->count())
        m_linking->setCurrentIndex(form.fieldsLinking);
    // Writing the controls from the data is no change of the user's.
    m_loading = true;
    if (withName)
        m_name->setText(QString::fromUtf8(form.name));
    m_title->setText(QString::fromUtf8(form.title));
    m_url->setText(QString::fromUtf8(form.url));
    // From here on a text change counts as the user's again.
    m_loading = false;
}

// Loads settings and fields but leaves the change mark as it is; ResetEditorPage() clears it
// afterwards.
void CWindowSavedNewItem::LoadEditorPage() {
    if (!formExists())
        return;
    loadSettings(true);
    RefreshFieldList();
}

// Takes over settings changed elsewhere without touching the name edit, the field list or the
// change mark.
void CWindowSavedNewItem::RefreshFormSettings() {
    if (formExists())
        loadSettings(false);
}

void CWindowSavedNewItem::ResetEditorPage() {
    LoadEditorPage();
    setChangeButtons(false);
    // Naming the base class clears the flag without going through an override of resetChanges().
    CPage::resetChanges();
}

QStringList CWindowSavedNewItem::rowTexts(int row, const FormField& field) const {
    // A password appears as three asterisks whatever its length, so the list gives away neither
    // text nor size. A value of blanks appears empty, which tells it from a stored one.
    QString value;
    if (field.type == "password")
        value = TrimBlanks(field.value).isEmpty() ? QString() : QStringLiteral("***");
    else
        value = QString::fromUtf8(field.value);
    // The order must match the columns set in buildControls(). The first column counts from 1, so
    // row 0 is shown as 1.
    return {QString::number(row + 1), QString::fromUtf8(field.type), QString::fromUtf8(field.name),
            QString::fromUtf8(field.id), value};
}

void CWindowSavedNewItem::RefreshFieldList() {
    m_list->setUpdatesEnabled(false);
    // Clearing and selecting would otherwise update the buttons in half-built states. The earlier
    // blocking state is kept and put back below, so a caller's own blocking survives.
    const bool blocked = m_list->blockSignals(true);
    m_list->clearRows();
    if (formExists()) {
        const FieldList& fields = m_host.forms().fields(m_formIndex);
        for (int i = 0; i < fields.size(); ++i)
            m_list->addRow(rowTexts(i, fields.at(i)));
    }
    // Brings the remembered row into the new list: 7 becomes 4 when five rows are left, and an
    // empty list gives -1, which selects nothing.
    m_selectedFieldIndex = qBound(-1, m_selectedFieldIndex, m_list->rowCount() - 1);
    m_list->selectOnly(m_selectedFieldIndex);
    m_list->blockSignals(blocked);
    // The selection signal was blocked above, so the buttons need this direct call.
    UpdateFieldButtons();
    m_list->setUpdatesEnabled(true);
}

void CWindowSavedNewItem::UpdateFieldButtons() {
    const bool any = !m_list->selectedRows().isEmpty();
    m_modify->setEnabled(any);
    m_copy->setEnabled(any);
    m_delete->setEnabled(any);
    // Paste depends on copied fields and not on the selection, so it can be enabled for a form
    // without fields.
    m_paste->setEnabled(copiedFields().available);
}

// The name as it stands in the edit, which can differ from the stored one until Save().
QString CWindowSavedNewItem::shownName() const {
    return m_name->text();
}

// ---- Save ---------------------------------------------------------------------------------------

void CWindowSavedNewItem::Save() {
    // The name is checked before anything is written. Both refusals leave the form as stored and
    // the page marked as changed, so the user can correct the name and save again.
    if (!formExists())
        return;
    FormList& forms = m_host.forms();
    Reporter& reporter = m_host.reporter();
    QByteArray name = m_name->text().toUtf8();
    const QByteArray title = m_title->text().toUtf8();
    const QByteArray url = m_url->text().toUtf8();
    // An unchanged name skips trimming and both checks, so the other settings can be saved under a
    // name that is stored already.
    if (name != forms.name(m_formIndex)) {
        // Judged after trimming, so that " Login " cannot become a second "Login".
        name = TrimBlanks(name);
        // An empty name is left to the check below, which has the fitting message.
        if (!name.isEmpty()) {
            for (int i = 0; i < forms.count(); ++i) {
                // The form's own entry is skipped, so changing "login" to "Login" is no clash with
                // itself.
                if (i != m_formIndex && NamesEqualIgnoringCase(forms.name(i), name)) {
                    reporter.message(kAttention, QString(),
                                     QStringLiteral("This name is already used. Please, enter another name."),
                                     ReportIcon::Message);
                    return;
                }
            }
        }
        if (name.isEmpty()) {
            reporter.message(kAttention, QString(),
                             QStringLiteral("This name is incorrect. Please, enter another name."),
                             ReportIcon::Message);
            return;
        }
    }
    forms.title(m_formIndex) = title;
    forms.url(m_formIndex) = url;
    forms.setName(m_formIndex, name);
    // The host is told once name, title and address are stored; the two choices follow, and the
    // file is written last so that it holds them all.
    m_host.formSettingsSaved();
    forms.fillAction(m_formIndex) = m_editedFillAction;
    forms.fieldsLinking(m_formIndex) = m_editedLinking;
    m_host.SaveFormsFile();

    CPage::resetChanges();
    // The trimmed name goes back into the edit: " Login " now reads "Login". Without the flag this
    // would mark the page as changed right after saving.
    m_loading = true;
    m_name->setText(QString::fromUtf8(name));
    m_loading = false;
    setChangeButtons(false);
}

// ---- fields -------------------------------------------------------------------------------------

bool CWindowSavedNewItem::recordIsEmpty(QByteArray& type, QByteArray& name, QByteArray& id, QByteArray& value) {
    // Trims in place but stops at the first part with text, so later parts keep their blanks. With
    // type "text" and name " user " only the type is looked at, which is why Add() trims the name
    // itself. The record is empty when all four parts are blank.
    for (QByteArray* part : {&type, &name, &id, &value}) {
        *part = TrimBlanks(*part);
        if (!part->isEmpty())
            return false;
    }
    return true;
}

// The dialog keeps a separate value for different kinds of field, and the type tells which one
// counts.
QByteArray CWindowSavedNewItem::valueForType(const CWindowSavedValue::Values& values, bool optionChoice) {
    const QByteArray& type = values.type;
    if (type == "textarea")
        return values.multiLineValue;
    if (type == "checkbox")
        return values.checkBoxState;
    if (type == "submit" || type == "image" || type == "button")
        return values.buttonState;
    // The chosen option counts only when the field's saved options were being edited. A select
    // without them falls through to the single-line value.
    if (type == "select" && optionChoice)
        return values.optionChoice;
    return values.singleLineValue;
}

void CWindowSavedNewItem::Add() {
    if (!formExists())
        return;
    Reporter& reporter = m_host.reporter();
    // Repeats until a field is added or the dialog is cancelled. Values are created anew in each
    // turn, so a refused entry is not offered again.
    for (;;) {
        CWindowSavedValue::Values values;
        if (!m_host.editField(this, values, false))
            return;
        // Copies, because recordIsEmpty() trims its arguments in place.
        QByteArray type = values.type;
        QByteArray name = values.name;
        QByteArray id = values.id;
        QByteArray value = valueForType(values, false);
        const bool select = type == "select";
        if (recordIsEmpty(type, name, id, value)) {
            reporter.message(kAttention, QString(), kRecordIncorrect, ReportIcon::Message);
            continue;
        }
        FormField field;
        field.type = type;
        field.name = TrimBlanks(name);
        field.id = id;
        field.value = value;
        // Asked after the check for an empty record, so some other part has text here. Refusing
        // opens the dialog again instead of giving up.
        if (field.name.isEmpty() &&
            !reporter.question(kWarning, QString(),
                               QStringLiteral("Are you sure you want to add field with empty name?"),
                               ReportIcon::Question))
            continue;
        // The dialog counts options from 1 and the stored form from 0, so 3 becomes 2; -1 marks a
        // field that is no select.
        field.valueNumber = select ? values.valueNumber - 1 : -1;
        FieldList& fields = m_host.forms().fields(m_formIndex);
        fields.append(field);
        // The new field is last, and setting the index before the refresh makes it the selected
        // row.
        m_selectedFieldIndex = int(fields.size()) - 1;
        RefreshFieldList();
        m_host.SaveFormsFile();
        return;
    }
}

void CWindowSavedNewItem::Modify() {
    if (!formExists())
        return;
    // The row numbers are taken once at the start, so the loop doesn't depend on the selection
    // while dialogs are open.
    const QList<int> rows = m_list->selectedRows();
    if (rows.isEmpty())
        return;
    FieldList& fields = m_host.forms().fields(m_formIndex);
    for (int k = 0; k < rows.size(); ++k) {
        const int r = rows.at(k);
        // The rows ascend, so once one lies beyond the fields the later ones do too.
        if (r >= fields.size())
            break;
        m_selectedFieldIndex = r;
        FormField& f = fields[r];
        // Type and options are noted before the edit, because f.type is overwritten further down
        // and the option number depends on what the field was.
        const QByteArray earlierType = f.type;
        const bool editSavedOptions = !f.options.isEmpty();

        CWindowSavedValue::Values values;
        values.type = f.type;
        values.name = f.name;
        values.id = f.id;
        values.singleLineValue = f.value;
        values.multiLineValue = f.value;
        values.checkBoxState = f.value;
        values.optionChoice = f.value;
        // The reverse of the step when storing: 2 is shown as 3, and -1 as 0.
        values.valueNumber = f.valueNumber + 1;
        values.options = f.options;
        // Cancel ends the whole round, but fields already edited keep their changes and are saved
        // after the loop.
        if (!m_host.editField(this, values, editSavedOptions))
            break;

        QByteArray type = values.type;
        QByteArray name = values.name;
        QByteArray id = values.id;
        QByteArray value = valueForType(values, editSavedOptions);
        if (recordIsEmpty(type, name, id, value)) {
            m_host.reporter().message(kAttention, QString(), kRecordIncorrect, ReportIcon::Message);
            // The loop's own increment turns -1 into 0. Rows accepted before are opened once more,
            // now with their new values.
            k = -1; // again from the first selected row
            continue;
        }
        // The row shows the edit as it is until the list is rebuilt.
        m_list->setRowTexts(r, {m_list->text(r, 0), QString::fromUtf8(type), QString::fromUtf8(name),
                                QString::fromUtf8(id), QString::fromUtf8(value)});
        f.type = type;
        f.name = name;
        f.id = id;
        // The type before the edit decides how the option number is found. With saved options it
        // is the position of the value: for "Red", "Green", "Blue" the value "Green" gives 1. A
        // value that isn't among them keeps the earlier number, and of equal options the first one
        // counts.
        if (earlierType == "select") {
            if (editSavedOptions) {
                const int position = int(f.options.indexOf(value));
                if (position >= 0)
                    f.valueNumber = position;
            } else {
                // Without saved options the number comes from the dialog, counted from 1 there and
                // from 0 here.
                f.valueNumber = values.valueNumber - 1;
            }
        } else {
            f.valueNumber = -1;
        }
        f.value = value;
    }
    // The rebuild reads the rows from the fields again, which restores the masking of passwords,
    // and selects the last row the loop reached.
    RefreshFieldList();
    m_host.SaveFormsFile();
}

void CWindowSavedNewItem::Copy() {
    if (!formExists())
        return;
    const QList<int> rows = m_list->selectedRows();
    if (rows.isEmpty())
        return;
    CopiedFields& copied = copiedFields();
    // A new copy replaces the earlier one. The fields are stored by value, so later edits or
    // deletions in the form don't alter what is pasted.
    copied.fields.clear();
    const FieldList& fields = m_host.forms().fields(m_formIndex);
    for (int r : rows)
        if (r < fields.size())
            copied.fields.append(fields.at(r));
    if (!copied.fields.isEmpty())
        copied.available = true;
    // The selection hasn't changed, so nothing else would enable Paste after the first copy.
    UpdateFieldButtons();
}

void CWindowSavedNewItem::Paste() {
    const CopiedFields& copied = copiedFields();
    if (!formExists() || copied.fields.isEmpty() || !copied.available)
        return;
    // Appended at the end in the order copied. The copied fields stay, so they can be pasted
    // again, and the remembered row keeps its selection.
    m_host.forms().fields(m_formIndex).append(copied.fields);
    RefreshFieldList();
    m_host.SaveFormsFile();
}

void CWindowSavedNewItem::Delete() {
    if (!formExists())
        return;
    const QList<int> rows = m_list->selectedRows();
    if (rows.isEmpty())
        return;
    // Asked before anything is removed, as the deletion is saved at once.
    if (!m_host.reporter().question(kWarning, QString(),
                                    QStringLiteral("Are you sure you want to delete %1 field(s)?").arg(rows.size()),
                                    ReportIcon::Question))
        return;
    m_list->setUpdatesEnabled(false);
    FieldList& fields = m_host.forms().fields(m_formIndex);
    int removed = 0;
    // Every removal moves the later fields up by one, so the count removed so far is subtracted.
    // Rows 1, 3 and 4 are removed at positions 1, 2 and 2. This relies on selectedRows() being
    // ascending.
    for (int r : rows) {
        if (r - removed < fields.size()) {
            fields.removeAt(r - removed);
            ++removed;
        }
        m_selectedFieldIndex = r;
    }
    // Selects the field that followed the last deleted one. After rows 1, 3 and 4 the index is 4 +
    // 1 - 3 = 2, where the former row 5 now stands. If there is none, RefreshFieldList() moves the
    // index back to the last row.
    m_selectedFieldIndex = m_selectedFieldIndex + 1 - removed;
    m_list->setUpdatesEnabled(true);
    RefreshFieldList();
    m_host.SaveFormsFile();
}

// ---- Go and the update from CSV -----------------------------------------------------------------

void CWindowSavedNewItem::Go() {
    if (!formExists())
        return;
    // The page to be opened works from the stored form, so edits not yet saved are either dropped
    // with the user's consent or Go stops here.
    if (hasUnappliedChanges()) {
        if (!m_host.reporter().question(kWarning, QString(),
                                        QStringLiteral("You didn't apply any changes. Do you want to reset them?"),
                                        ReportIcon::Question))
            return;
        ResetEditorPage();
    }
    m_host.OpenFormPage(m_formIndex);
}

void CWindowSavedNewItem::UpdateFromCsv() {
    if (!formExists())
        return;
    const std::optional<QString> path = m_host.chooseCsvFile(this);
    // No value means that the dialog was cancelled, which ends quietly; a path of blanks is an
    // answer and gets a warning below.
    if (!path)
        return;
    if (TrimBlanks(path->toUtf8()).isEmpty()) {
        m_host.reporter().message(kWarning, QString(),
                                  QStringLiteral("File path for import is empty. Please try again."),
                                  ReportIcon::Message);
        return;
    }
    // The host changes the fields of this form; on success the list is rebuilt from them, while
    // the settings above it and any edits there stay untouched.
    if (m_host.UpdateFromCsvFile(this, m_formIndex, *path))
        RefreshFieldList();
}
