/*
 * Operates the CSV import dialog, its column mapping dialog and the update dialog through their
 * controls, and compares the tables, the list entries and the reporter's messages. The import
 * dialog works on a column table built from header names and hands on its settings once OK has
 * passed every check. The update dialog is given a path and reads that file when Update is
 * pressed. Its pairs are then applied to a field list to show which value reaches which field.
 */
#include "CCustomList.h"
#include "CImport.h"
#include "CImportMapping.h"
#include "CUpdateViaImp.h"
#include "ScriptedReporter.h"
#include "TempFolder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// One column for each header name, in the given order, so a row of the table and the index of a
// column are the same number.
QList<CsvColumn> columnsOf(const QList<QByteArray>& names) {
    return BuildColumnTable(names, CsvHeaderFormat::Plain);
}

// Returns every cell of a row, so a comparison also fixes the number of columns.
QStringList row(const CCustomList* list, int r) {
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c)
        out << list->text(r, c);
    return out;
}

// Keeps the order of the entries, which matters because the chosen index is what ends up in the
// settings.
QStringList entries(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

TEST(ImportDialog, OpensWithTheDefaultsAndTheColumnTableAllChecked) {
    ScriptedReporter reporter;
    CImport dialog(columnsOf({"Login", "Password"}), reporter);
    EXPECT_EQ(dialog.windowTitle(), "Import information from file in CSV format");
    EXPECT_EQ(dialog.formNameEdit()->text(), "Imported_");
    ASSERT_EQ(dialog.list()->rowCount(), 2);
    // The number counts from 1, and the field name starts as a copy of the CSV name. The type is
    // "text" even for "Password": it is not derived from the name.
    EXPECT_EQ(row(dialog.list(), 1), QStringList({"2", "Password", "Password", "text"}));
    EXPECT_TRUE(dialog.list()->isChecked(0) && dialog.list()->isChecked(1));
    EXPECT_EQ(dialog.list()->headerItem()->toolTip(0), "Import field");
    EXPECT_EQ(dialog.list()->headerItem()->toolTip(2), "Field name in Form");
    EXPECT_TRUE(dialog.titleConstant()->isChecked() && dialog.urlConstant()->isChecked());
    EXPECT_TRUE(dialog.titleEdit()->isEnabled());
    EXPECT_FALSE(dialog.titleColumnList()->isEnabled());
    EXPECT_EQ(entries(dialog.titleColumnList()), QStringList({"Login", "Password"}));
    // No column is preselected, so switching to "from field" without choosing one is caught by OK.
    EXPECT_EQ(dialog.titleColumnList()->currentIndex(), -1);
    EXPECT_EQ(entries(dialog.fillActionList()), QStringList({"No action", "Fill form", "Fill & submit form"}));
    EXPECT_EQ(dialog.fillActionList()->currentIndex(), 0);
    EXPECT_EQ(entries(dialog.linkingList()),
              QStringList({"By field name and field type", "By field order number and field type"}));
    // The controls without a label of their own are named after the choice that enables them.
    EXPECT_EQ(dialog.formNameEdit()->accessibleName(), "Form name");
    EXPECT_EQ(dialog.titleEdit()->accessibleName(), "Form title");
    EXPECT_EQ(dialog.urlColumnList()->accessibleName(), "Get Form url from field");
    EXPECT_TRUE(dialog.okButton()->isDefault());

    // The constant and the column exclude each other: choosing one disables the control of the
    // other.
    dialog.urlFromField()->click();
    EXPECT_FALSE(dialog.urlEdit()->isEnabled());
    EXPECT_TRUE(dialog.urlColumnList()->isEnabled());
    dialog.uncheckAllButton()->click();
    EXPECT_FALSE(dialog.list()->isChecked(0) || dialog.list()->isChecked(1));
    dialog.checkAllButton()->click();
    EXPECT_TRUE(dialog.list()->isChecked(0) && dialog.list()->isChecked(1));
}

TEST(ImportDialog, OkRefusesEachMissingSettingInOrderAndThenTakesTheCheckBoxes) {
    ScriptedReporter reporter;
    CImport dialog(columnsOf({"Login", "Site", "Address"}), reporter);
    dialog.show();
    // Returns the newest message. The log is not cleared between presses, so each refusal adds one
    // line.
    const auto press = [&] {
        dialog.okButton()->click();
        return reporter.lines().value(reporter.count() - 1);
    };
    // Blanks and a tab count as empty, just as " Bank " is handed on as "Bank" below.
    dialog.formNameEdit()->setText("  \t");
    EXPECT_EQ(press(), "Warning: 'Forms' field is empty.");
    dialog.formNameEdit()->setText(" Bank ");
    EXPECT_EQ(press(), "Warning: 'Form title' field is empty.");
    dialog.titleEdit()->setText("Login page");
    EXPECT_EQ(press(), "Warning: 'Form url' field is empty.");
    // With both choices switched to a column the empty address text no longer matters, and the
    // missing column choices are reported instead, title first.
    dialog.titleFromField()->click();
    dialog.urlFromField()->click();
    EXPECT_EQ(press(), "Warning: 'Title from field' is not selected.");
    dialog.titleColumnList()->setCurrentIndex(1);
    EXPECT_EQ(press(), "Warning: 'Url from field' is not selected.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);

    dialog.urlColumnList()->setCurrentIndex(2);
    dialog.fillActionList()->setCurrentIndex(2);
    dialog.linkingList()->setCurrentIndex(1);
    // Column 1 is left out of the import but still supplies the title: the check box and the title
    // choice are independent.
    dialog.list()->setChecked(1, false);
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Five refusals came before, and the accepted press adds no message.
    EXPECT_EQ(reporter.count(), 5);
    const CsvImportSettings& s = dialog.settings();
    EXPECT_EQ(s.formName, "Bank");
    EXPECT_TRUE(s.titleFromColumn && s.urlFromColumn);
    EXPECT_EQ(s.titleColumn, 1);
    EXPECT_EQ(s.urlColumn, 2);
    EXPECT_EQ(s.fillAction, 2);
    EXPECT_EQ(s.fieldsLinking, 1);
    EXPECT_TRUE(dialog.columns().at(0).import);
    EXPECT_FALSE(dialog.columns().at(1).import);
}

TEST(ImportDialog, ModifyRenamesAndRetypesTheSelectedColumnAndClearsTheColumnLists) {
    ScriptedReporter reporter;
    CImport dialog(columnsOf({"Login", "Colour"}), reporter);
    QList<std::pair<QByteArray, QByteArray>> asked;
    // Records what the dialog was given before overwriting it, because name and type come in and
    // go out through the same references.
    dialog.setMappingDialog([&](QWidget*, QByteArray& name, QByteArray& type) {
        asked.append({name, type});
        name = "colour";
        type = "select";
        return true;
    });
    dialog.modifyButton()->click();
    EXPECT_EQ(reporter.lines(), QStringList({"Warning: Please select field you want to modify."}));
    EXPECT_TRUE(asked.isEmpty());

    dialog.titleFromField()->click();
    dialog.titleColumnList()->setCurrentIndex(0);
    dialog.list()->setChecked(0, false);
    // Modify works on the selected row, not on the checked ones: row 0 is unchecked and row 1
    // selected, so the two cannot be confused.
    dialog.list()->topLevelItem(1)->setSelected(true);
    dialog.modifyButton()->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0), (std::pair<QByteArray, QByteArray>("Colour", "text")));
    // The CSV name in the second column stays "Colour"; only the field name and the type are
    // changed.
    EXPECT_EQ(row(dialog.list(), 1), QStringList({"2", "Colour", "colour", "select"}));
    EXPECT_FALSE(dialog.list()->isChecked(0)); // the boxes survive the rebuild
    EXPECT_EQ(dialog.titleColumnList()->currentIndex(), -1);
    // The form name has its default and the address is now filled in, so the cleared title column
    // is the only setting still missing.
    dialog.urlEdit()->setText("http://127.0.0.1/");
    dialog.okButton()->click();
    EXPECT_EQ(reporter.lines().last(), "Warning: 'Title from field' is not selected.");
}

TEST(ImportDialog, TheMappingDialogOffersTheTenTypesSortedAndReturnsTheChoice) {
    CImportMapping dialog("Colour", "text");
    EXPECT_EQ(dialog.windowTitle(), "Modify");
    EXPECT_EQ(dialog.nameEdit()->text(), "Colour");
    // The type passed in is selected, not the first entry of the sorted list.
    EXPECT_EQ(dialog.typeList()->currentText(), "text");
    EXPECT_EQ(entries(dialog.typeList()), QStringList({"button", "checkbox", "hidden", "image", "password", "radio",
                                                       "select", "submit", "text", "textarea"}));
    EXPECT_EQ(dialog.nameEdit()->accessibleName(), "Change field name to");
    dialog.nameEdit()->setText("shade");
    dialog.typeList()->setCurrentText("radio");
    EXPECT_EQ(dialog.fieldName(), "shade");
    EXPECT_EQ(dialog.fieldType(), "radio");
}

TEST(UpdateDialog, UpdateReadsTheFileAgainWithEachLayoutAndAsksBeforeClosing) {
    TempFolder dir;
    // Two lines of two cells, so either layout gives two pairs and only their contents tell the
    // layouts apart.
    dir.write("values.csv", "user,alice\r\ncity,paris\r\n");
    ScriptedReporter reporter;
    CUpdateViaImp dialog(dir.file("values.csv"), reporter);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Update from CSV");
    EXPECT_EQ(entries(dialog.linkingList()), QStringList({"by Name", "by ID", "without linking, one by one"}));
    EXPECT_EQ(dialog.orientationList()->currentText(), "Horizontal(All values in row)");
    EXPECT_EQ(dialog.list()->rowCount(), 0);

    // Refusing keeps the dialog open with the table filled, so the user can look at the pairs and
    // try another layout.
    reporter.answer(false);
    dialog.updateButton()->click();
    EXPECT_EQ(reporter.lines(),
              QStringList({"Warning: Please verify the information in the table.\nDo you want to process update?"}));
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(dialog.list()->rowCount(), 2);
    // The horizontal layout takes names from the first line and values from the second, so the
    // first pair is "user" with "city". The other layout reads each line as a pair: "user" with
    // "alice", "city" with "paris".
    EXPECT_EQ(row(dialog.list(), 0), QStringList({"1", "user", "city"}));

    dialog.orientationList()->setCurrentIndex(1);
    reporter.answer(true);
    dialog.updateButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(row(dialog.list(), 1), QStringList({"2", "city", "paris"}));
    // The fields stand in the opposite order to the file, so the right values can only come from
    // matching by name.
    FieldList fields = {FormField{"text", "city", "", {}, -1, ""}, FormField{"text", "user", "", {}, -1, ""}};
    ApplyUpdatePairs(fields, dialog.pairs(), dialog.linking(), 1, reporter);
    EXPECT_EQ(fields.at(0).value, "paris");
    EXPECT_EQ(fields.at(1).value, "alice");
}

TEST(UpdateDialog, AMissingFileSaysSoAndCloses) {
    ScriptedReporter reporter;
    CUpdateViaImp dialog("/nonexistent/values.csv", reporter);
    dialog.show();
    dialog.updateButton()->click();
    EXPECT_EQ(reporter.lines(), QStringList({"Error: File not found"}));
    // Rejected tells the caller that there are no pairs to apply.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}
