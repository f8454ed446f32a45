#include "CCustomList.h"

#include <QHeaderView>
#include <QItemSelectionModel>

CCustomList::CCustomList(QWidget* parent) : QTableWidget(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setSortingEnabled(false);
    setWordWrap(false);
    setTabKeyNavigation(false); // Tab leaves the list for the next control
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    // The selection stays as visible without the focus as with it.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);

    connect(this, &QTableWidget::itemSelectionChanged, this, &CCustomList::rowsChanged);
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem*) { emit rowsChanged(); });
}

int CCustomList::addColumn(const QString& title, int width, Qt::Alignment alignment, const QString& tooltip) {
    const int column = columnCount();
    setColumnCount(column + 1);
    auto* header = new QTableWidgetItem(title);
    // The header's tooltip belongs to its item, so it follows the item's place and width.
    header->setToolTip(tooltip.isEmpty() ? title : tooltip);
    header->setTextAlignment(alignment | Qt::AlignVCenter);
    setHorizontalHeaderItem(column, header);
    setColumnWidth(column, width);
    m_alignments.append(alignment);
    return column;
}

QString CCustomList::columnToolTip(int column) const {
    const QTableWidgetItem* header = horizontalHeaderItem(column);
    return header ? header->toolTip() : QString();
}

int CCustomList::addRow(const QStringList& texts) {
    const int row = rowCount();
    setRowCount(row + 1);
    setRowTexts(row, texts);
    return row;
}

void CCustomList::setRowTexts(int row, const QStringList& texts) {
    const bool blocked = blockSignals(true);
    for (int column = 0; column < columnCount(); ++column)
        setCellText(row, column, column < texts.size() ? texts.at(column) : QString());
    blockSignals(blocked);
    emit rowsChanged();
}

void CCustomList::setCellText(int row, int column, const QString& text) {
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        if (m_checkable && column == 0) {
            cell->setFlags(cell->flags() | Qt::ItemIsUserCheckable);
            cell->setCheckState(Qt::Unchecked);
        }
        cell->setTextAlignment(m_alignments.value(column, Qt::AlignCenter) | Qt::AlignVCenter);
        setItem(row, column, cell);
    }
    cell->setText(text);
}

QString CCustomList::cellText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

bool CCustomList::isChecked(int row) const {
    const QTableWidgetItem* cell = item(row, 0);
    return cell && cell->checkState() == Qt::Checked;
}

void CCustomList::setChecked(int row, bool checked) {
    if (QTableWidgetItem* cell = item(row, 0))
        cell->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QList<int> CCustomList::selectedRows() const {
    QList<int> rows;
    if (!selectionModel())
        return rows;
    const QModelIndexList selected = selectionModel()->selectedRows();
    rows.reserve(selected.size());
    for (const QModelIndex& index : selected)
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CCustomList::selectOnly(int row) {
    clearSelection();
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex index = model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}
