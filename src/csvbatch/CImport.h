#pragma once

#include "CsvImport.h"
#include "Reporter.h"

#include <QDialog>
#include <functional>

class CCustomList;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Import information from file in CSV format": which columns become fields, under which names
// and types, and what the new forms are called and get as title, url, action and linking.
class CImport : public QDialog {
    Q_OBJECT
public:
    CImport(const QList<CsvColumn>& columns, Reporter& reporter, QWidget* owner = nullptr);

    // After OK: the columns with their import flags, and the settings that passed the checks.
    const QList<CsvColumn>& columns() const { return m_columns; }
    const CsvImportSettings& settings() const { return m_settings; }

    // "Modify" asks for the new name and type through this (the CImportMapping dialog unless a
    // test puts its own answers here); false on Cancel.
    using MappingDialog = std::function<bool(QWidget* owner, QByteArray& name, QByteArray& type)>;
    void setMappingDialog(MappingDialog dialog) { m_mappingDialog = std::move(dialog); }

    CCustomList* list() const { return m_list; }
    QPushButton* checkAllButton() const { return m_checkAll; }
    QPushButton* uncheckAllButton() const { return m_uncheckAll; }
    QPushButton* modifyButton() const { return m_modify; }
    QLineEdit* formNameEdit() const { return m_formName; }
    QRadioButton* titleConstant() const { return m_titleConstant; }
    QRadioButton* titleFromField() const { return m_titleFromField; }
    QLineEdit* titleEdit() const { return m_title; }
    QComboBox* titleColumnList() const { return m_titleColumn; }
    QRadioButton* urlConstant() const { return m_urlConstant; }
    QRadioButton* urlFromField() const { return m_urlFromField; }
    QLineEdit* urlEdit() const { return m_url; }
    QComboBox* urlColumnList() const { return m_urlColumn; }
    QComboBox* fillActionList() const { return m_fillAction; }
    QComboBox* linkingList() const { return m_linking; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void Modify();
    void onOk();

private:
    void buildRows();
    void fillColumnLists();
    void applySourceRules();

    QList<CsvColumn> m_columns;
    CsvImportSettings m_settings;
    Reporter& m_reporter;
    MappingDialog m_mappingDialog;

    CCustomList* m_list = nullptr;
    QPushButton* m_checkAll = nullptr;
    QPushButton* m_uncheckAll = nullptr;
    QPushButton* m_modify = nullptr;
    QLineEdit* m_formName = nullptr;
    QRadioButton* m_titleConstant = nullptr;
    QRadioButton* m_titleFromField = nullptr;
    QLineEdit* m_title = nullptr;
    QComboBox* m_titleColumn = nullptr;
    QRadioButton* m_urlConstant = nullptr;
    QRadioButton* m_urlFromField = nullptr;
    QLineEdit* m_url = nullptr;
    QComboBox* m_urlColumn = nullptr;
    QComboBox* m_fillAction = nullptr;
    QComboBox* m_linking = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The import dialog as the CSV readers ask for it.
class WidgetCsvImportChoice : public CsvImportChoice {
public:
    WidgetCsvImportChoice(Reporter& reporter, QWidget* owner) : m_reporter(reporter), m_owner(owner) {}
    bool chooseImport(QList<CsvColumn>& columns, CsvImportSettings& settings) override;

private:
    Reporter& m_reporter;
    QWidget* m_owner;
};
