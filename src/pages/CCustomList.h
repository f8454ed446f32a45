#pragma once

#include <QList>
#include <QStringList>
#include <QTableWidget>

// The report-style list of the editor page and of the CSV and batch dialogs: full-row selection,
// grid lines, several rows selectable at once, the selection kept visible while the list has no
// focus, and a tooltip on every column header that covers exactly that header item. The list
// holds plain texts; it never sorts.
class CCustomList : public QTableWidget {
    Q_OBJECT
public:
    explicit CCustomList(QWidget* parent = nullptr);

    // Appends a column; the tooltip is the title unless one is given.
    int addColumn(const QString& title, int width, Qt::Alignment alignment = Qt::AlignCenter,
                  const QString& tooltip = QString());
    QString columnToolTip(int column) const;

    // Rows of texts, one per column; missing texts are empty cells.
    int addRow(const QStringList& texts);
    void setRowTexts(int row, const QStringList& texts);
    void setCellText(int row, int column, const QString& text);
    QString cellText(int row, int column) const;
    void removeAllRows() { setRowCount(0); }

    // Check boxes in the first column, for the lists that let the user pick rows.
    void setCheckable(bool checkable) { m_checkable = checkable; }
    bool isChecked(int row) const;
    void setChecked(int row, bool checked);

    // The selected rows in ascending order.
    QList<int> selectedRows() const;
    // Selects this row alone (or nothing for -1) and scrolls it into view.
    void selectOnly(int row);

signals:
    // The selection or the items changed (the list view's item-changed notification).
    void rowsChanged();

private:
    QList<Qt::Alignment> m_alignments;
    bool m_checkable = false;
};
