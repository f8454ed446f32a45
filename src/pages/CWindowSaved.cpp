/*
 * Runs the commands of the forms list page: import, export, batch mode and the sort order. Each
 * command asks refuseWhileLocked() before it touches the forms, and leaves dialogs and tree
 * updates to the FormsListHost. An import goes from the chosen file type to a reader that appends
 * to the shared form list, and the host is told the number of new forms only after success. m_path
 * carries a file path from one command to the next import dialog.
 */
#include "CWindowSaved.h"

#include "FormsFileImport.h"
#include "TextRules.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kWarning = QStringLiteral("Warning");

// The CSV readers ask their questions through the page's host.
class HostImportChoice : public CsvImportChoice {
public:
    // Keeps plain references without owning them. Import() creates the object on its stack for one
    // reader call, so host and owner outlive it.
    HostImportChoice(FormsListHost& host, QWidget* owner) : m_host(host), m_owner(owner) {}
    // Hands the reader's column table and settings to the host's dialog for changing in place;
    // false means the user cancelled.
    bool chooseImport(QList<CsvColumn>& columns, CsvImportSettings& settings) override {
        return m_host.chooseCsvImport(m_owner, columns, settings);
    }

private:
    FormsListHost& m_host;
    QWidget* m_owner;
};

} // namespace

CWindowSaved::CWindowSaved(AppSettings& settings, FormList& forms, Reporter& reporter, FormsListHost& host,
                           QWidget* parent)
    : CPage(10100, QSize(450, 450), parent), m_settings(settings), m_forms(forms), m_reporter(reporter), m_host(host) {
    setObjectName(QStringLiteral("CWindowSaved"));
    auto* title = new QLabel(QStringLiteral("Forms list"), this);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    title->setFont(font);

    auto* group = new QGroupBox(QStringLiteral("Import/Export"), this);
    m_import = new QPushButton(QStringLiteral("&Import"), group);
    m_export = new QPushButton(QStringLiteral("&Export"), group);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(m_import);
    groupLayout->addWidget(m_export);
    groupLayout->addStretch();

    m_batch = new QPushButton(QStringLiteral("&Batch Mode"), this);
    m_sort = new QCheckBox(QStringLiteral("&Sort Forms By Name"), this);
    // The state is set before the connection below, and clicked reports the user's clicks but not
    // setChecked(), so showing the stored setting starts no new sorting.
    m_sort->setChecked(m_settings.sortFormsByName);

    auto* batchRow = new QHBoxLayout;
    batchRow->addWidget(m_batch);
    batchRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(group);
    layout->addLayout(batchRow);
    layout->addWidget(m_sort);
    layout->addStretch();
    setTabOrder(m_import, m_export);
    setTabOrder(m_export, m_batch);
    setTabOrder(m_batch, m_sort);

    connect(m_import, &QPushButton::clicked, this, &CWindowSaved::Import);
    connect(m_export, &QPushButton::clicked, this, &CWindowSaved::Export);
    connect(m_batch, &QPushButton::clicked, this, &CWindowSaved::BatchMode);
    connect(m_sort, &QCheckBox::clicked, this, &CWindowSaved::SortFormsByName);
}

// True means that the command must stop; the user has been told by then, so callers return without
// a message of their own.
bool CWindowSaved::refuseWhileLocked() {
    if (!m_host.formsLocked())
        return false;
    m_reporter.attention(QStringLiteral("You need to unlock Forms"));
    return true;
}

void CWindowSaved::Import() {
    if (refuseWhileLocked())
        return;
    // The filters are built in the order of this table, which lets the dialog's filter number lead
    // back to the import kind.
    const QList<ImportFileType>& types = ImportFileTypes();
    QStringList filters;
    for (const ImportFileType& type : types)
        filters << type.filter;
    int filterIndex = 0;
    if (!m_host.chooseImportFile(this, filters, &m_path, &filterIndex))
        return;
    // A path of blanks counts as empty. It is the dialog's answer that is checked here; a
    // cancelled dialog has left above without a warning.
    if (TrimBlanks(m_path.toUtf8()).isEmpty()) {
        m_reporter.message(kWarning, QString(), QStringLiteral("File path for import is empty. Please try again."));
        return;
    }
    // The filter number is 1-based. With three types, 3 picks entry 2 of the table, while 0 or 4
    // would read outside it and ends the import.
    if (filterIndex < 1 || filterIndex > types.size())
        return;
    const ImportKind kind = types.at(filterIndex - 1).kind;
    int added = 0;
    bool imported = false;
    // The two CSV kinds need the user's column choices and report through a result object; the
    // other kinds share one reader that gives its count through a pointer.
    if (kind == ImportKind::Csv || kind == ImportKind::CsvTyped) {
        HostImportChoice choice(m_host, this);
        const CsvImportResult result =
            kind == ImportKind::Csv
                ? ImportCsv(m_path, m_forms, choice, m_settings.selectFieldsBy, m_reporter)
                : ImportCsvWithTypes(m_path, m_forms, choice, m_settings.selectFieldsBy, m_reporter);
        imported = result.ok();
        added = result.formsAdded;
    } else {
        imported = ImportFormsFile(m_path, kind, m_forms, m_reporter, &added);
    }
    if (!imported)
        return; // the list is as it was; the reader has said why, where it had something to say
    // Reached after a successful import only, so a failed one leaves the earlier count in place.
    m_lastImportCount = added;
    // The forms are in the list by now; the host counts back from its end by this number to find
    // the new ones.
    m_host.formsImported(added);
    // Success empties the path for the next dialog. A cancelled or failed import skips this, so
    // the next dialog is handed what m_path still holds.
    m_path.clear();
}

void CWindowSaved::Export() {
    if (refuseWhileLocked())
        return;
    // A local path keeps m_path unchanged until the name has passed both checks below.
    QString path;
    if (!m_host.chooseExportFile(this, &path))
        return;
    if (TrimBlanks(path.toUtf8()).isEmpty()) {
        m_reporter.message(kWarning, QString(), QStringLiteral("You haven't entered file name."));
        return;
    }
    if (IsReservedExportPath(path)) {
        m_reporter.message(kWarning, QString(),
                           QStringLiteral("This file name is reserved in %1. Please enter another file name.")
                               .arg(QStringLiteral("Bramble Quill")));
        return;
    }
    // The next import dialog receives this path as its starting value.
    m_path = path;
    ExportFormsFile(path, m_forms, m_reporter);
}

void CWindowSaved::SortFormsByName() {
    // Stored before the lock is asked, so the setting agrees with the check box even while the
    // forms are locked; the tree is told only when they are not.
    m_settings.sortFormsByName = m_sort->isChecked();
    if (refuseWhileLocked())
        return;
    m_host.sortOrderChanged();
}

void CWindowSaved::BatchMode() {
    if (refuseWhileLocked())
        return;
    m_host.openBatchMode(this);
}
