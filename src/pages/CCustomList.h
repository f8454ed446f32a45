#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

// The program's list control: a report-style list with full-row selection, the selection shown
// also without the focus, a tooltip on every column header and, where asked, a check box in the
// first column of every row.
class CCustomList : public QTreeWidget {
    Q_OBJECT
public:
    struct Column {
        QString title;
        int width = 100;
        Qt::Alignment alignment = Qt::AlignLeft;
        QString tooltip; // the title when empty
    };

    explicit CCustomList(QWidget* parent = nullptr);

    void setColumns(const QList<Column>& columns);
    void setCheckBoxes(bool on) { m_checkBoxes = on; }

    void clearRows();
    // Appends a row with one text per column; returns its number.
    int addRow(const QStringList& texts);
    int rowCount() const { return topLevelItemCount(); }
    QString text(int row, int column) const;
    // Replaces the texts of a row in place.
    void setRowTexts(int row, const QStringList& texts);

    bool isChecked(int row) const;
    // Changes the check box without reporting it as the user's change.
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);

    // The selected rows, ascending; -1 when none for firstSelectedRow.
    QList<int> selectedRows() const;
    int firstSelectedRow() const;
    // Selects this row alone (nothing for -1) and scrolls it into view.
    void selectOnly(int row);

signals:
    // The user checked or unchecked a row's box.
    void rowCheckToggled(int row, bool checked);

private:
    QList<Column> m_columns;
    bool m_checkBoxes = false;
    bool m_filling = false;
};
