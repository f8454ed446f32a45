#pragma once

#include <QSize>
#include <QWidget>

// One page of the page host, shown one at a time under its page number. Pages that edit copies
// of the program's data say so through hasUnappliedChanges(), which the main window asks before
// every page switch, form command and exit.
class CPage : public QWidget {
    Q_OBJECT
public:
    CPage(int pageNumber, QSize minimumPageSize, QWidget* parent = nullptr);

    int pageNumber() const { return m_pageNumber; }
    void setPageNumber(int number) { m_pageNumber = number; }
    QSize minimumPageSize() const { return m_minimumPageSize; }

    bool hasUnappliedChanges() const { return m_changed; }
    // A user change on the page (enables its Apply and Reset once it has them).
    void markChanged() { m_changed = true; }
    // Reset: the controls take the stored values again and the changes are gone.
    virtual void resetChanges() { m_changed = false; }

private:
    int m_pageNumber;
    QSize m_minimumPageSize;
    bool m_changed = false;
};
