/*
 * Lets the user decide which CSV columns become form fields, and where the name, title and url of
 * the imported forms come from. The dialog works on its own copy of the columns: Modify changes
 * the field name and type in that copy and rebuilds the list from it. On OK, onOk gathers the
 * settings, has AcceptImportSettings judge them, and only then stores the check marks and
 * settings. WidgetCsvImportChoice wraps this in one call and copies the results out after
 * acceptance.
 */
#include "CImport.h"

#include "CCustomList.h"
#include "CImportMapping.h"
#include "DialogParts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace dialogparts;

CImport::CImport(const QList<CsvColumn>& columns, Reporter& reporter, QWidget* owner)
    : QDialog(owner), m_columns(columns), m_reporter(reporter) {
    setWindowTitle(QStringLiteral("Import information from file in CSV format"));
    setModal(true);
    // The mapping dialog sits behind a function object so that it can be replaced. Name and type
    // carry the present values in and the new ones out; a replacement must likewise return false
    // when cancelled.
    m_mappingDialog = [](QWidget* parent, QByteArray& name, QByteArray& type) {
        CImportMapping dialog(name, type, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        name = dialog.fieldName();
        type = dialog.fieldType();
        return true;
    };

    m_list = new CCustomList(this);
    m_list->setAccessibleName(QStringLiteral("Fields"));
    m_list->setCheckBoxes(true);
    m_list->setColumns({{QStringLiteral("Import"), 50, Qt::AlignHCenter, QStringLiteral("Import field")},
                        {QStringLiteral("Field name in file"), 150, Qt::AlignLeft, {}},
                        {QStringLiteral("Field name in Form"), 150, Qt::AlignLeft, {}},
                        {QStringLiteral("Field type in Form"), 150, Qt::AlignLeft, {}}});
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumSize(520, 180);
    m_checkAll = new QPushButton(QStringLiteral("+"), this);
    // The visible texts are just plus and minus signs, which tell a screen reader user nothing.
    m_checkAll->setAccessibleName(QStringLiteral("Check all"));
    m_modify = new QPushButton(QStringLiteral("&Modify"), this);
    m_uncheckAll = new QPushButton(QStringLiteral("-"), this);
    m_uncheckAll->setAccessibleName(QStringLiteral("Uncheck all"));

    m_formName = new QLineEdit(QStringLiteral("Imported_"), this);
    m_titleConstant = new QRadioButton(QStringLiteral("Form &title"), this);
    m_titleFromField = new QRadioButton(QStringLiteral("Get Form title from &field"), this);
    m_title = new QLineEdit(this);
    m_title->setAccessibleName(QStringLiteral("Form title"));
    m_titleColumn = new QComboBox(this);
    m_titleColumn->setAccessibleName(QStringLiteral("Get Form title from field"));
    m_urlConstant = new QRadioButton(QStringLiteral("Form &url"), this);
    m_urlFromField = new QRadioButton(QStringLiteral("Get Form url from fi&eld"), this);
    m_url = new QLineEdit(this);
    m_url->setAccessibleName(QStringLiteral("Form url"));
    m_urlColumn = new QComboBox(this);
    m_urlColumn->setAccessibleName(QStringLiteral("Get Form url from field"));
    // All four radio buttons have the dialog as parent, and Qt makes such siblings exclude each
    // other. Without the two groups, choosing a source for the url would clear the choice for the
    // title.
    auto* titleGroup = new QButtonGroup(this);
    titleGroup->addButton(m_titleConstant);
    titleGroup->addButton(m_titleFromField);
    auto* urlGroup = new QButtonGroup(this);
    urlGroup->addButton(m_urlConstant);
    urlGroup->addButton(m_urlFromField);
    m_titleConstant->setChecked(true);
    m_urlConstant->setChecked(true);
    // The index in this shortened list is what onOk stores, so the offered labels have to be the
    // first ones of the full list.
    m_fillAction = DropDown(FillActionLabels().mid(0, 3), this);
    m_linking = DropDown(LinkingLabels().mid(0, 2), this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAutoDefault(false);
    // Keeps these buttons from becoming the default when focused, so that OK keeps that role.
    for (QPushButton* b : {m_checkAll, m_modify, m_uncheckAll})
        b->setAutoDefault(false);

    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(m_checkAll);
    listButtons->addWidget(m_modify);
    listButtons->addWidget(m_uncheckAll);
    listButtons->addStretch();

    auto* grid = new QGridLayout;
    grid->addWidget(LabelFor(QStringLiteral("Form &name"), m_formName, this), 0, 0);
    grid->addWidget(m_formName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("+ form's number"), this), 0, 2);
    grid->addWidget(m_titleConstant, 1, 0);
    grid->addWidget(m_title, 1, 1, 1, 2);
    grid->addWidget(m_titleFromField, 2, 0);
    grid->addWidget(m_titleColumn, 2, 1, 1, 2);
    grid->addWidget(m_urlConstant, 3, 0);
    grid->addWidget(m_url, 3, 1, 1, 2);
    grid->addWidget(m_urlFromField, 4, 0);
    grid->addWidget(m_urlColumn, 4, 1, 1, 2);
    grid->addWidget(LabelFor(QStringLiteral("Fill form &action"), m_fillAction, this), 5, 0);
    grid->addWidget(m_fillAction, 5, 1, 1, 2);
    grid->addWidget(LabelFor(QStringLiteral("Form fields &linking"), m_linking, this), 6, 0);
    grid->addWidget(m_linking, 6, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(listButtons);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    QWidget* order[] = {m_list,      m_checkAll,       m_modify,      m_uncheckAll,  m_formName, m_titleConstant,
                        m_title,     m_titleFromField, m_titleColumn, m_urlConstant, m_url,      m_urlFromField,
                        m_urlColumn, m_fillAction,     m_linking,     m_ok,          m_cancel};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(m_checkAll, &QPushButton::clicked, this, [this] { m_list->setAllChecked(true); });
    connect(m_uncheckAll, &QPushButton::clicked, this, [this] { m_list->setAllChecked(false); });
    connect(m_modify, &QPushButton::clicked, this, &CImport::Modify);
    // Leads to onOk and not straight to accept, so that settings can be refused while the dialog
    // is open.
    connect(m_ok, &QPushButton::clicked, this, &CImport::onOk);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A switch within a group emits toggled twice, once for each button involved. That does no
    // harm, since applySourceRules just sets the states again from what is checked.
    for (QRadioButton* r : {m_titleConstant, m_titleFromField, m_urlConstant, m_urlFromField})
        connect(r, &QRadioButton::toggled, this, &CImport::applySourceRules);

    buildRows();
    fillColumnLists();
    applySourceRules();
    m_list->setFocus();
}

// Clears and refills the whole list from m_columns. Row i always stands for column i, which Modify
// and onOk depend on, so the list must not be sorted or filtered.
void CImport::buildRows() {
    // The check boxes say what the user chose so far; the flags follow them on OK.
    QList<bool> checked;
    // Has to be read before clearRows, which removes the rows along with their check marks.
    for (int i = 0; i < m_list->rowCount(); ++i)
        checked.append(m_list->isChecked(i));
    m_list->clearRows();
    for (int i = 0; i < m_columns.size(); ++i) {
        const CsvColumn& c = m_columns.at(i);
        m_list->addRow({QString::number(i + 1), QString::fromUtf8(c.nameInFile), QString::fromUtf8(c.nameInForm),
                        QString::fromUtf8(c.typeInForm)});
        // On the first call there are no rows yet, so each column's own import flag is used. After
        // Modify on three columns, checked holds three entries and the user's marks win.
        m_list->setChecked(i, i < checked.size() ? checked.at(i) : c.import);
    }
}

// Offers the names from the file, in column order, so the index of an entry is the column number
// counted from 0.
void CImport::fillColumnLists() {
    for (QComboBox* box : {m_titleColumn, m_urlColumn}) {
        box->clear();
        for (const CsvColumn& c : m_columns)
            box->addItem(QString::fromUtf8(c.nameInFile));
        // A combo box selects the first item added to it when empty. Index -1 undoes that, so no
        // column looks chosen before the user picks one.
        box->setCurrentIndex(-1);
    }
}

// Enables either the text or the column list for title and url, never both. The disabled one keeps
// its content, so switching back brings it up again.
void CImport::applySourceRules() {
    const bool titleFromField = m_titleFromField->isChecked();
    m_title->setEnabled(!titleFromField);
    m_titleColumn->setEnabled(titleFromField);
    const bool urlFromField = m_urlFromField->isChecked();
    m_url->setEnabled(!urlFromField);
    m_urlColumn->setEnabled(urlFromField);
}

void CImport::Modify() {
    const int row = m_list->firstSelectedRow();
    if (row < 0) {
        m_reporter.message(QStringLiteral("Warning"), QString(),
                           QStringLiteral("Please select field you want to modify."));
        return;
    }
    // Copies are handed to the mapping dialog, so a cancelled one leaves the column unchanged.
    QByteArray name = m_columns.at(row).nameInForm;
    QByteArray type = m_columns.at(row).typeInForm;
    if (!m_mappingDialog(this, name, type))
        return;
    m_columns[row].nameInForm = name;
    // An empty type means none was chosen and keeps the present one, while the name is taken over
    // as it is.
    if (!type.isEmpty())
        m_columns[row].typeInForm = type;
    buildRows();
    fillColumnLists();
}

void CImport::onOk() {
    // Both sources are filled in for title and url; titleFromColumn and urlFromColumn tell which
    // one counts. A column index stays -1 when nothing is selected.
    CsvImportSettings settings;
    settings.formName = m_formName->text().toUtf8();
    settings.titleFromColumn = m_titleFromField->isChecked();
    settings.title = m_title->text().toUtf8();
    settings.titleColumn = m_titleColumn->currentIndex();
    settings.urlFromColumn = m_urlFromField->isChecked();
    settings.url = m_url->text().toUtf8();
    settings.urlColumn = m_urlColumn->currentIndex();
    // A list without selection reports -1, which is raised to 0, the first entry.
    settings.fillAction = qMax(0, m_fillAction->currentIndex());
    settings.fieldsLinking = qMax(0, m_linking->currentIndex());
    // On refusal nothing has been stored yet, and the dialog stays open with all entries.
    if (!AcceptImportSettings(settings, m_columns, m_reporter))
        return;
    // Until now the marks lived only in the list; this brings them into the columns that the
    // caller reads.
    for (int i = 0; i < m_columns.size(); ++i)
        m_columns[i].import = m_list->isChecked(i);
    m_settings = settings;
    accept();
}

// Both arguments are written only after OK. When the dialog is cancelled, the caller's columns and
// settings stay as they were and false is returned.
bool WidgetCsvImportChoice::chooseImport(QList<CsvColumn>& columns, CsvImportSettings& settings) {
    CImport dialog(columns, m_reporter, m_owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    columns = dialog.columns();
    settings = dialog.settings();
    return true;
}
