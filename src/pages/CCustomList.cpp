/*
 * A flat, multi-column list on top of QTreeWidget, addressed by row number, with optional check
 * boxes in column 0. Methods that change rows raise m_filling while they work, and the itemChanged
 * handler stays silent during that time, so rowCheckToggled reports the user's clicks and not the
 * program's own updates. Columns are set before rows are added, because a row takes its alignment
 * from them at that moment.
 */
#include "CCustomList.h"

#include <QHeaderView>

CCustomList::CCustomList(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setItemsExpandable(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    // The selection keeps its highlight while another control has the focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
    // Qt sends itemChanged for text and other item data as well as for check marks, hence the
    // tests on column and check boxes.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (m_filling || column != 0 || !m_checkBoxes)
            return;
        emit rowCheckToggled(indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });
}

void CCustomList::setColumns(const QList<Column>& columns) {
    m_columns = columns;
    setColumnCount(int(columns.size()));
    QTreeWidgetItem* head = headerItem();
    for (int i = 0; i < columns.size(); ++i) {
        const Column& c = columns.at(i);
        head->setText(i, c.title);
        head->setToolTip(i, c.tooltip.isEmpty() ? c.title : c.tooltip);
        head->setTextAlignment(i, c.alignment | Qt::AlignVCenter);
        setColumnWidth(i, c.width);
    }
}

void CCustomList::clearRows() {
    m_filling = true;
    clear();
    m_filling = false;
}

int CCustomList::addRow(const QStringList& texts) {
    m_filling = true;
    auto* item = new QTreeWidgetItem;
    // Flags are given in full, so rows cannot be edited or dragged; the check box flag follows
    // m_checkBoxes as it stands when the row is added.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_checkBoxes)
        flags |= Qt::ItemIsUserCheckable;
    item->setFlags(flags);
    for (int i = 0; i < texts.size(); ++i) {
        item->setText(i, texts.at(i));
        if (i < m_columns.size())
            item->setTextAlignment(i, m_columns.at(i).alignment | Qt::AlignVCenter);
    }
    // Qt draws a check box only for an item that has a check state, so the unchecked state is set
    // explicitly.
    if (m_checkBoxes)
        item->setCheckState(0, Qt::Unchecked);
    addTopLevelItem(item);
    m_filling = false;
    return topLevelItemCount() - 1;
}

QString CCustomList::text(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

// Missing texts become empty and surplus ones are ignored: with three columns, a list of two texts
// blanks the third. The check mark is kept.
void CCustomList::setRowTexts(int row, const QStringList& texts) {
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        m_filling = true;
        for (int i = 0; i < columnCount(); ++i)
            item->setText(i, texts.value(i));
        m_filling = false;
    }
}

bool CCustomList::isChecked(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    // An unknown row and a row without a check box both count as unchecked.
    return item && item->checkState(0) == Qt::Checked;
}

void CCustomList::setChecked(int row, bool checked) {
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        m_filling = true;
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        m_filling = false;
    }
}

void CCustomList::setAllChecked(bool checked) {
    for (int i = 0; i < rowCount(); ++i)
        setChecked(i, checked);
}

// Walks the rows from top to bottom, so the numbers come out ascending whatever order they were
// selected in; firstSelectedRow relies on this.
QList<int> CCustomList::selectedRows() const {
    QList<int> rows;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            rows.append(i);
    return rows;
}

int CCustomList::firstSelectedRow() const {
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void CCustomList::selectOnly(int row) {
    // Done before the row is looked up, so a row number out of range leaves nothing selected.
    clearSelection();
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        setCurrentItem(item);
        item->setSelected(true);
        scrollToItem(item);
    }
}
