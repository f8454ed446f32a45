/*
 * Shows the stored forms as a checkable list and deletes, modifies or submits the checked ones as
 * a group. Row i of the list, entry i of m_flags and form i of m_forms belong together, and
 * m_checked counts the set flags. The three actions first pass through commonStart, then ask the
 * user, then work from the flags and not from the list widget. Deleting, editor refreshes, the
 * browser and the fill itself go through the host, while field edits are written straight into
 * m_forms. The rows are built again afterwards, because the list holds only copies of the form
 * texts.
 */
#include "CBatch.h"

#include "CBatchSubmit.h"
#include "CCustomList.h"
#include "DialogParts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dialogparts;

namespace {

const QString kWarning = QStringLiteral("Warning");

// A number outside the label list gives an empty cell, so a record with an unexpected value can
// still be shown. With three labels, 2 gives the last one, while 3 and -1 give an empty text.
QString labelOf(const QStringList& labels, qint32 n) {
    return n >= 0 && n < labels.size() ? labels.at(n) : QString();
}

} // namespace

CBatch::CBatch(FormList& forms, AppSettings& settings, Reporter& reporter, BatchHost& host, QWidget* owner)
    : QDialog(owner), m_forms(forms), m_settings(settings), m_reporter(reporter), m_host(host) {
    setWindowTitle(QStringLiteral("Batch Mode"));
    setModal(true);
    // Both dialogs sit behind callables that return false on cancel and write their results only
    // after OK, so a cancelled dialog leaves the caller's variables as they were.
    m_modifyDialog = [this](QWidget* parent, CBatchModify::Changes& changes) {
        CBatchModify dialog(m_reporter, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        changes = dialog.changes();
        return true;
    };
    m_submitDialog = [](QWidget* parent, int& delaySeconds, int& mode) {
        CBatchSubmit dialog(delaySeconds, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        delaySeconds = dialog.delaySeconds();
        mode = dialog.mode();
        return true;
    };

    auto* group = new QGroupBox(QStringLiteral("Forms list"), this);
    m_list = new CCustomList(group);
    m_list->setAccessibleName(QStringLiteral("Forms list"));
    m_list->setCheckBoxes(true);
    m_list->setColumns({{QStringLiteral("Select"), 50, Qt::AlignHCenter, {}},
                        {QStringLiteral(" Form name "), 100, Qt::AlignLeft, {}},
                        {QStringLiteral("Form title"), 100, Qt::AlignLeft, {}},
                        {QStringLiteral("Form url"), 100, Qt::AlignLeft, {}},
                        {QStringLiteral("Form action"), 100, Qt::AlignLeft, {}},
                        {QStringLiteral("Form fields linking"), 100, Qt::AlignLeft, {}}});
    m_list->setMinimumSize(560, 220);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_list);

    m_checkAll = new QPushButton(QStringLiteral("+"), this);
    m_checkAll->setAccessibleName(QStringLiteral("Check all"));
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    m_modify = new QPushButton(QStringLiteral("&Modify"), this);
    m_submit = new QPushButton(QStringLiteral("&Submit"), this);
    m_uncheckAll = new QPushButton(QStringLiteral("-"), this);
    m_uncheckAll->setAccessibleName(QStringLiteral("Uncheck all"));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Push buttons in a QDialog are auto-default, so the focused one would take the Enter key.
    // Turning that off here leaves OK as the default button.
    for (QPushButton* b : {m_checkAll, m_delete, m_modify, m_submit, m_uncheckAll, m_cancel})
        b->setAutoDefault(false);

    auto* actions = new QHBoxLayout;
    for (QPushButton* b : {m_checkAll, m_delete, m_modify, m_submit, m_uncheckAll})
        actions->addWidget(b);
    actions->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(actions);
    layout->addLayout(buttons);
    QWidget* order[] = {m_list, m_checkAll, m_delete, m_modify, m_submit, m_uncheckAll, m_ok, m_cancel};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // An unchanged state is ignored, so a repeated signal for the same row can't move m_checked
    // twice. The range test covers a row that has no flag.
    connect(m_list, &CCustomList::rowCheckToggled, this, [this](int row, bool checked) {
        if (row < 0 || row >= m_flags.size() || m_flags.at(row) == checked)
            return;
        m_flags[row] = checked;
        m_checked += checked ? 1 : -1;
    });
    connect(m_checkAll, &QPushButton::clicked, this, [this] { setAll(true); });
    connect(m_uncheckAll, &QPushButton::clicked, this, [this] { setAll(false); });
    connect(m_delete, &QPushButton::clicked, this, &CBatch::Delete);
    connect(m_modify, &QPushButton::clicked, this, &CBatch::Modify);
    connect(m_submit, &QPushButton::clicked, this, &CBatch::Submit);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The flags must have their full length before buildRows reads them.
    m_flags = QList<bool>(m_forms.count(), false);
    buildRows();
    m_list->setFocus();
}

// Adds the rows in form order, which keeps the row number usable as a form index; only the
// displayed number is one higher, so form 0 shows as 1. The check marks are restored from m_flags,
// since clearing the rows drops them.
void CBatch::buildRows() {
    m_list->clearRows();
    const QStringList actions = FillActionLabels();
    const QStringList linkings = LinkingLabels();
    for (int i = 0; i < m_forms.count(); ++i) {
        const FormRecord& form = m_forms.at(i);
        m_list->addRow({QString::number(i + 1), QString::fromUtf8(form.name), QString::fromUtf8(form.title),
                        QString::fromUtf8(form.url), labelOf(actions, form.fillAction),
                        labelOf(linkings, form.fieldsLinking)});
        m_list->setChecked(i, m_flags.value(i));
    }
}

// The flags and the count are set outright after the list changes, so the result is the same
// whether or not the list reports each row through rowCheckToggled.
void CBatch::setAll(bool checked) {
    m_list->setAllChecked(checked);
    m_flags = QList<bool>(m_forms.count(), checked);
    m_checked = checked ? m_forms.count() : 0;
}

// Tests the lock first, then an empty list, then the absence of checks, so the user sees only the
// first obstacle. The caller supplies the last text because it names the action.
bool CBatch::commonStart(const QString& noneChecked) {
    if (m_host.formsLocked()) {
        m_reporter.attention(QStringLiteral("You need to unlock Forms"));
        return false;
    }
    if (m_forms.isEmpty()) {
        m_reporter.attention(QStringLiteral("Forms list is empty"));
        return false;
    }
    if (m_checked == 0) {
        m_reporter.message(kWarning, QString(), noneChecked);
        return false;
    }
    return true;
}

void CBatch::Delete() {
    if (!commonStart(QStringLiteral("Please select Form(s) you want to delete.")))
        return;
    if (!m_reporter.question(kWarning, QString(), QStringLiteral("Are you sure you want to delete selected Form(s)?")))
        return;
    // The search restarts after each deletion because later forms move down by one. With flags
    // 0,1,1 it deletes form 1, leaving 0,1, then deletes index 1 again, leaving 0, and the next
    // search returns -1.
    while (!m_forms.isEmpty()) {
        const int i = int(m_flags.indexOf(true));
        if (i < 0)
            break;
        const int before = m_forms.count();
        // A refusal (the user kept an edited page) ends the run there: the flags stay with their
        // forms, so no unchecked form can be deleted in its place.
        if (!m_host.deleteForm(i) || m_forms.count() != before - 1)
            break;
        // Taking out the flag at the same index keeps the remaining flags beside their forms.
        m_flags.removeAt(i);
        --m_checked;
    }
    buildRows();
}

// Applies only the parts the user switched on. An action outside 0 to 4 or a linking outside 0 to
// 1 leaves the record's old value in place.
void CBatch::modifyForm(int i, const CBatchModify::Changes& c) {
    if (c.title)
        m_forms.title(i) = c.newTitle;
    if (c.url)
        m_forms.url(i) = c.newUrl;
    if (c.action && c.newAction >= 0 && c.newAction <= 4)
        m_forms.fillAction(i) = c.newAction;
    if (c.linking && c.newLinking >= 0 && c.newLinking <= 1)
        m_forms.fieldsLinking(i) = c.newLinking;
    if (c.field && !c.currentName.isEmpty() && !c.currentType.isEmpty()) {
        // Every field with this exact name and type is changed, not just the first. Both are
        // compared before the field is touched, so one pass can rename it and change its type too.
        // An empty new name or type is ignored, but an empty new value is stored and clears the
        // field.
        for (FormField& field : m_forms.fields(i)) {
            if (field.name != c.currentName || field.type != c.currentType)
                continue;
            if (c.fieldName && !c.newName.isEmpty())
                field.name = c.newName;
            if (c.fieldType && !c.newType.isEmpty())
                field.type = c.newType;
            if (c.fieldValue)
                field.value = c.newValue;
        }
    }
    m_host.reloadEditorPage(i);
}

void CBatch::Modify() {
    if (!commonStart(QStringLiteral("Please select Form(s) you want to modify.")))
        return;
    CBatchModify::Changes changes;
    if (!m_modifyDialog(this, changes))
        return;
    // The forms file takes the change with the next save, at the latest at exit.
    for (int i = 0; i < m_forms.count(); ++i)
        if (m_flags.value(i))
            modifyForm(i, changes);
    // The flags are not changed here, so the same forms stay checked for a following action.
    buildRows();
}

void CBatch::Submit() {
    if (!commonStart(QStringLiteral("Please select Form(s) you want to submit.")))
        return;
    int delaySeconds = m_settings.batchDelaySeconds;
    int mode = 1;
    if (!m_submitDialog(this, delaySeconds, mode)) {
        buildRows();
        return;
    }
    // The delay becomes the new setting only after OK; a cancelled dialog returns above.
    m_settings.batchDelaySeconds = delaySeconds;
    BrowserSet* browsers = m_host.browsers();
    FillTarget* fillTarget = m_host.fillTarget();
    if (!browsers || !fillTarget) {
        m_reporter.message(QStringLiteral("Error!"), QString(), QStringLiteral("Couldn't open the browser."));
        return;
    }
    // Unchecked forms go in as well: the run reports a position in this list, which requestFill
    // takes as the form index, and the delay also counts for unchecked entries.
    QList<BatchSubmitForm> forms;
    for (int i = 0; i < m_forms.count(); ++i)
        forms.append({m_forms.name(i), m_forms.at(i).url, m_flags.value(i)});

    BatchSubmitProgressDialog progress(this);
    progress.setModal(true);
    // Shown without exec(), so control comes straight back and the run proceeds in this function
    // while the dialog shows progress and takes Stop.
    progress.show();
    m_host.setSubmitRunning(true);
    // Returns only when the run has ended or was stopped. The delay is passed in milliseconds, so
    // 5 seconds become 5000.
    m_lastSubmit = RunBatchSubmit(
        forms, delaySeconds * 1000, FillMode(mode), *browsers, *fillTarget,
        [this](int index, FillMode fillMode) { m_host.requestFill(index, fillMode); }, m_host.waiter(), m_reporter,
        progress, m_timings);
    m_host.setSubmitRunning(false);
    progress.finished();
    progress.hide();
    // Only checked forms that were tried and failed are named. Forms not reached after Stop or a
    // lost window are absent, and a run that found no browser has reported that itself and leaves
    // this list empty.
    if (!m_lastSubmit.notFilled.isEmpty()) {
        QStringList names;
        for (const QByteArray& name : m_lastSubmit.notFilled)
            names << QString::fromUtf8(name);
        m_reporter.message(QStringLiteral("Batch Submit"), QString(),
                           QStringLiteral("These forms were not filled:\n") + names.join(QLatin1Char('\n')));
    }
    buildRows();
}
