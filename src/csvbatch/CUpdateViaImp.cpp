/*
 * Lets the user pick how a CSV file is laid out, reads it into key and value pairs, shows them in
 * a table and applies them to the fields once confirmed. Update fills the stored pairs and
 * linking, and accepts the dialog only after the confirmation. RunUpdateFromCsv then takes both
 * from the accepted dialog, so the fields stay untouched while it is open.
 */
#include "CUpdateViaImp.h"

#include "CCustomList.h"
#include "DialogParts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dialogparts;

CUpdateViaImp::CUpdateViaImp(const QString& path, Reporter& reporter, QWidget* owner)
    : QDialog(owner), m_path(path), m_reporter(reporter) {
    setWindowTitle(QStringLiteral("Update from CSV"));
    setModal(true);
    // Update casts the chosen index straight to CsvLinking, so these texts must stay in the order
    // of its enumerators. The orientation list below depends on CsvOrientation in the same way.
    m_linkingList = DropDown(
        {QStringLiteral("by Name"), QStringLiteral("by ID"), QStringLiteral("without linking, one by one")}, this);
    m_orientationList = DropDown(
        {QStringLiteral("Horizontal(All values in row)"), QStringLiteral("Vertical(All values in column)")}, this);
    m_list = new CCustomList(this);
    m_list->setAccessibleName(QStringLiteral("Values read"));
    m_list->setColumns({{QStringLiteral("N"), 50, Qt::AlignHCenter, {}},
                        {QStringLiteral("Linking field"), 175, Qt::AlignLeft, {}},
                        {QStringLiteral("Value"), 250, Qt::AlignLeft, {}}});
    m_list->setMinimumSize(490, 200);
    m_update = new QPushButton(QStringLiteral("&Update"), this);
    m_update->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(LabelFor(QStringLiteral("&Linking"), m_linkingList, this), 0, 0);
    grid->addWidget(m_linkingList, 0, 1);
    grid->addWidget(LabelFor(QStringLiteral("Data &orientation"), m_orientationList, this), 1, 0);
    grid->addWidget(m_orientationList, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_update);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    setTabOrder(m_linkingList, m_orientationList);
    setTabOrder(m_orientationList, m_list);
    setTabOrder(m_list, m_update);
    setTabOrder(m_update, m_cancel);

    connect(m_update, &QPushButton::clicked, this, &CUpdateViaImp::Update);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_linkingList->setFocus();
}

void CUpdateViaImp::Update() {
    // An index of -1, meaning no selection, becomes 0 and so the first choice.
    m_linking = CsvLinking(qMax(0, m_linkingList->currentIndex()));
    m_orientation = CsvOrientation(qMax(0, m_orientationList->currentIndex()));
    m_list->clearRows();
    // Read from the file's start each time: the user may have changed the layout since.
    const CsvUpdateRead read = ReadUpdatePairs(m_path, m_linking, m_orientation, m_pairs);
    if (!read.ok()) {
        m_reporter.error(read.status == CsvUpdateReadStatus::CannotOpen ? QStringLiteral("File not found")
                                                                        : read.detail);
        // A failed read closes the dialog as cancelled, so RunUpdateFromCsv returns false and
        // applies nothing.
        reject();
        return;
    }
    // The values decide the number of rows. A value without a key still gets its row, because
    // value(i) gives an empty key past the end where at(i) would not be allowed.
    for (int i = 0; i < m_pairs.values.size(); ++i)
        m_list->addRow({QString::number(i + 1), QString::fromUtf8(m_pairs.keys.value(i)),
                        QString::fromUtf8(m_pairs.values.at(i))});
    // Declining leaves the dialog open, so another linking or orientation can be tried on the same
    // file.
    if (m_reporter.question(
            QStringLiteral("Warning"), QString(),
            QStringLiteral("Please verify the information in the table.\nDo you want to process update?")))
        accept();
}

bool RunUpdateFromCsv(QWidget* owner, FieldList& fields, const QString& path, qint32 selectFieldsBy,
                      Reporter& reporter) {
    CUpdateViaImp dialog(path, reporter, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // True is returned whenever the dialog was accepted, regardless of how many fields took a
    // value.
    ApplyUpdatePairs(fields, dialog.pairs(), dialog.linking(), selectFieldsBy, reporter);
    return true;
}
