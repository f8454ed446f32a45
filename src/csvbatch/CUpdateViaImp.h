#pragma once

#include "CsvUpdate.h"
#include "Reporter.h"

#include <QDialog>

class CCustomList;
class QComboBox;
class QPushButton;

// "Update from CSV": reads the file with the chosen linking and orientation each time "Update" is
// pressed, shows the pairs read and asks before they are used.
class CUpdateViaImp : public QDialog {
    Q_OBJECT
public:
    CUpdateViaImp(const QString& path, Reporter& reporter, QWidget* owner = nullptr);

    CsvLinking linking() const { return m_linking; }
    const CsvUpdatePairs& pairs() const { return m_pairs; }

    void Update();

    QComboBox* linkingList() const { return m_linkingList; }
    QComboBox* orientationList() const { return m_orientationList; }
    CCustomList* list() const { return m_list; }
    QPushButton* updateButton() const { return m_update; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QString m_path;
    Reporter& m_reporter;
    CsvLinking m_linking = CsvLinking::ByName;
    CsvOrientation m_orientation = CsvOrientation::Horizontal;
    CsvUpdatePairs m_pairs;
    QComboBox* m_linkingList = nullptr;
    QComboBox* m_orientationList = nullptr;
    CCustomList* m_list = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The editor page's "Update from CSV" after the file was chosen: the dialog, then the values into
// the form's fields. True when they were applied; the caller refreshes its list, and the forms file
// takes the change with the next save.
bool RunUpdateFromCsv(QWidget* owner, FieldList& fields, const QString& path, qint32 selectFieldsBy,
                      Reporter& reporter);
