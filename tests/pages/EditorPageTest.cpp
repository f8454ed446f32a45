// The form editor page: marking, Save's checks, the field operations and Go.
#include "CCustomList.h"
#include "CWindowSavedNewItem.h"
#include "TestEditorHost.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Sets the four texts only. Options and value number keep the defaults of FormField, so a test
// that needs them sets them on the result.
FormField field(const QByteArray& type, const QByteArray& name, const QByteArray& value = {},
                const QByteArray& id = {}) {
    FormField f;
    f.type = type;
    f.name = name;
    f.value = value;
    f.id = id;
    return f;
}

// Gives each test its own host, which stands in for the rest of the program: it holds the forms,
// answers questions and field editors from a script, and counts saves, rebuilds and goes.
struct EditorFixture : testing::Test {
    TestEditorHost host;
    // Declared after host so that it is destroyed first, since the page is built on a reference to
    // the host.
    std::unique_ptr<CWindowSavedNewItem> page;

    // The copied fields are shared by the pages and outlive a test, so without this reset a copy
    // made in one test would leave Paste enabled in the next.
    void SetUp() override { copiedFields() = CopiedFields(); }
    int addForm(const QByteArray& name, FieldList fields = {}, qint32 fillAction = 1, qint32 linking = 0) {
        const int i = host.formList.AddForm(name, "title " + name, "http://x/" + name, fillAction, linking);
        host.formList.fields(i) = std::move(fields);
        return i;
    }
    // Replaces the page opened before. The returned reference is good until the next call, which
    // destroys that page.
    CWindowSavedNewItem& open(int formIndex) {
        page = std::make_unique<CWindowSavedNewItem>(host, formIndex);
        return *page;
    }
    // Selects exactly these rows on the current page. Clearing first matters, because the Select
    // flag adds to what is already selected. A page must be open.
    void select(const QList<int>& rows) {
        page->fieldList()->clearSelection();
        for (int r : rows)
            page->fieldList()->selectionModel()->select(page->fieldList()->model()->index(r, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QStringList column(int c) const {
        QStringList out;
        for (int r = 0; r < page->fieldList()->rowCount(); ++r)
            out << page->fieldList()->text(r, c);
        return out;
    }
    // True only when the flag and both buttons agree. Its negation doesn't prove a clean page, so
    // tests for an unmarked page check the parts one by one.
    bool marked() const {
        return page->hasUnappliedChanges() && page->saveButton()->isEnabled() && page->resetButton()->isEnabled();
    }
};

// The names f0 to f5 equal the row numbers, so the names left after an operation tell which rows
// it touched.
FieldList sixFields() {
    FieldList fields;
    for (int i = 0; i < 6; ++i)
        fields.append(field("text", "f" + QByteArray::number(i)));
    return fields;
}

} // namespace

// Filling the controls while loading must not count as editing. The form is the second in the
// list, so that a page which ignored its index would show the wrong one.
TEST_F(EditorFixture, LoadingShowsTheFormWithoutMarkingIt) {
    addForm("other");
    const int i = addForm("Login",
                          {field("text", "user", "bob", "u1"), field("password", "pw", "x"),
                           field("password", "blank", "   "), field("select", "s", "b")},
                          2, 1);
    CWindowSavedNewItem& p = open(i);
    // The page number follows the form's index: the second form, index 1, gets 10102.
    EXPECT_EQ(p.pageNumber(), 10101 + i);
    EXPECT_EQ(p.nameEdit()->text(), "Login");
    EXPECT_EQ(p.titleEdit()->text(), "title Login");
    EXPECT_EQ(p.urlEdit()->text(), "http://x/Login");
    EXPECT_EQ(p.fillActionList()->currentText(), "Fill & submit form");
    EXPECT_EQ(p.linkingList()->currentText(), "By field order number and field type");
    EXPECT_FALSE(p.hasUnappliedChanges());
    EXPECT_FALSE(p.saveButton()->isEnabled());
    EXPECT_FALSE(p.resetButton()->isEnabled());
    EXPECT_TRUE(p.goButton()->isEnabled());
    // Modify needs a selected row and Paste needs copied fields; a page just opened has neither.
    EXPECT_FALSE(p.modifyButton()->isEnabled());
    EXPECT_FALSE(p.pasteButton()->isEnabled());

    EXPECT_EQ(column(0), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(column(1), QStringList({"text", "password", "password", "select"}));
    EXPECT_EQ(column(3), QStringList({"u1", "", "", ""}));
    // A password shows as stars, or as nothing when it is only blanks.
    EXPECT_EQ(column(4), QStringList({"bob", "***", "", "b"}));
    const QStringList headers = {"N", "Type", "Name", "ID", "Value"};
    const int widths[] = {30, 70, 110, 110, 110};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(p.fieldList()->headerItem()->text(c), headers[c]);
        EXPECT_EQ(p.fieldList()->headerItem()->toolTip(c), headers[c]);
        EXPECT_EQ(p.fieldList()->columnWidth(c), widths[c]);
    }
}

TEST_F(EditorFixture, TextChangesAlwaysMarkAndComboChoicesOnlyWhenTheyDiffer) {
    CWindowSavedNewItem& p = open(addForm("Login"));
    // The stored entry chosen again is no change.
    p.fillActionList()->setCurrentIndex(1);
    // Qt emits activated for a choice by the user, not for setCurrentIndex, so the tests emit it
    // themselves after moving the index.
    emit p.fillActionList()->activated(1);
    emit p.linkingList()->activated(0);
    EXPECT_FALSE(p.hasUnappliedChanges());
    EXPECT_FALSE(p.saveButton()->isEnabled());

    // A letter typed and taken back still counts.
    p.titleEdit()->setFocus();
    // Real key presses go through the same path as typing. The text ends as it began, which shows
    // that the mark comes from the change itself and not from a comparison with the stored title.
    QTest::keyClick(p.titleEdit(), Qt::Key_A);
    QTest::keyClick(p.titleEdit(), Qt::Key_Backspace);
    EXPECT_EQ(p.titleEdit()->text(), "title Login");
    EXPECT_TRUE(marked());

    // Returns to an unmarked page, so that the next mark can only come from the combo box.
    p.ResetEditorPage();
    EXPECT_FALSE(p.hasUnappliedChanges());
    EXPECT_FALSE(p.saveButton()->isEnabled());
    p.linkingList()->setCurrentIndex(2);
    emit p.linkingList()->activated(2);
    EXPECT_TRUE(marked());
    // Choosing the stored entry back keeps the mark.
    p.linkingList()->setCurrentIndex(0);
    // Unlike the same choice on an unmarked page above, this one finds the mark already set and
    // must not clear it.
    emit p.linkingList()->activated(0);
    EXPECT_TRUE(marked());
}

// The typed name is trimmed and then compared without regard to letter case with the names of the
// other forms. A refusal has to hold back the other settings too, so each case also changes the
// URL and the fill action.
TEST_F(EditorFixture, SaveChecksTheNameAndStoresEverySetting) {
    const struct {
        const char* typed;
        const char* message; // empty: stored
        const char* stored;
    } cases[] = {
        {"login", "", "login"}, // its own name in another letter case
        {"LOGOUT", "ATTENTION!: This name is already used. Please, enter another name.", "Login"},
        {" logout ", "ATTENTION!: This name is already used. Please, enter another name.", "Login"},
        {"  Shop  ", "", "Shop"},
        {"   ", "ATTENTION!: This name is incorrect. Please, enter another name.", "Login"},
        {"", "ATTENTION!: This name is incorrect. Please, enter another name.", "Login"},
    };
    for (const auto& c : cases) {
        // Starts each case with empty forms, messages and counters. The assignment keeps the same
        // host object, so the page of the case before still refers to a live one until open
        // replaces it.
        host = TestEditorHost();
        addForm("Logout");
        CWindowSavedNewItem& p = open(addForm("Login"));
        p.nameEdit()->setText(QString::fromUtf8(c.typed));
        p.urlEdit()->setText("http://new/");
        p.fillActionList()->setCurrentIndex(0);
        emit p.fillActionList()->activated(0);
        p.Save();
        const FormRecord& form = host.formList.at(1);
        EXPECT_EQ(form.name, c.stored) << c.typed;
        // Looks at the first character of the message; an empty message means the save went
        // through.
        if (*c.message) {
            EXPECT_EQ(host.scripted.lines(), QStringList{c.message}) << c.typed;
            EXPECT_EQ(form.url, "http://x/Login") << "nothing is stored";
            EXPECT_EQ(form.fillAction, 1);
            EXPECT_EQ(host.saves, 0);
            // The page keeps what was typed and its mark, so the user can correct the name and
            // save again.
            EXPECT_TRUE(marked()) << c.typed;
        } else {
            EXPECT_TRUE(host.scripted.lines().isEmpty()) << c.typed;
            EXPECT_EQ(form.url, "http://new/");
            EXPECT_EQ(form.fillAction, 0);
            EXPECT_EQ(host.saves, 1);
            EXPECT_EQ(host.rebuilds, 1) << "the tree follows the new name";
            EXPECT_FALSE(p.hasUnappliedChanges());
            EXPECT_FALSE(p.saveButton()->isEnabled());
            EXPECT_EQ(p.nameEdit()->text(), QString::fromUtf8(c.stored));
            // The form keeps its place in the list and is found under its new name.
            EXPECT_EQ(host.formList.FindFormByName(c.stored), 1);
        }
    }
}

TEST_F(EditorFixture, SavingOtherSettingsAsksNothingAboutTheName) {
    // Two forms whose names differ only in letter case were saved from pages; the title alone
    // changes without a word about the name.
    addForm("Login");
    // The list itself accepts a name that differs only in letter case. Save must therefore skip
    // the name check while the name is unedited, or this form could no longer be saved.
    CWindowSavedNewItem& p = open(addForm("LOGIN"));
    p.titleEdit()->setText("new title");
    p.Save();
    EXPECT_TRUE(host.scripted.lines().isEmpty());
    EXPECT_EQ(host.formList.at(1).title, "new title");
    EXPECT_EQ(host.formList.at(1).name, "LOGIN");
}

TEST_F(EditorFixture, DeleteRemovesTheSelectedRowsAndSelectsTheFieldAfterThem) {
    CWindowSavedNewItem& p = open(addForm("f", sixFields()));
    select({1, 2, 3});
    EXPECT_TRUE(p.deleteButton()->isEnabled());
    EXPECT_TRUE(p.modifyButton()->isEnabled());
    // Queues the reply to the next question. After a no, neither the fields nor the save count may
    // change.
    host.scripted.answer(false);
    p.Delete();
    EXPECT_EQ(host.scripted.lines(), QStringList{"Warning: Are you sure you want to delete 3 field(s)?"});
    EXPECT_EQ(host.formList.fields(0).size(), 6);
    EXPECT_EQ(host.saves, 0);

    host.scripted.answer(true);
    p.Delete();
    EXPECT_EQ(column(2), QStringList({"f0", "f4", "f5"}));
    // The selection goes to the lowest deleted index: with rows 1 to 3 gone, row 1 now holds f4.
    EXPECT_EQ(p.fieldList()->selectedRows(), QList<int>{1});
    // A field operation stores its result at once instead of waiting for Save, and the declined
    // attempt added nothing to the count.
    EXPECT_EQ(host.saves, 1);
    EXPECT_FALSE(p.hasUnappliedChanges()) << "field operations never mark the page";

    // The last rows: the selection moves onto the row before them.
    select({1, 2});
    host.scripted.answer(true);
    p.Delete();
    EXPECT_EQ(column(2), QStringList({"f0"}));
    // Row 1 no longer exists here, so the selection falls back to the last remaining row, 0.
    EXPECT_EQ(p.fieldList()->selectedRows(), QList<int>{0});
}

// Each selected row opens the editor in turn. A cancel ends the whole run, so row 4 is never
// opened, but what was accepted for row 0 stays and is saved.
TEST_F(EditorFixture, ModifyGoesThroughTheRowsAndCancelKeepsTheEarlierChanges) {
    CWindowSavedNewItem& p = open(addForm("f", sixFields()));
    select({0, 2, 4});
    // Edits and cancels are queued and used up in order, one for each time the field editor opens.
    host.edit([](CWindowSavedValue::Values& v) { v.singleLineValue = "changed"; });
    host.cancelEdit();
    p.Modify();
    ASSERT_EQ(host.opened.size(), 2);
    EXPECT_EQ(host.opened[0].name, "f0");
    EXPECT_EQ(host.opened[1].name, "f2");
    EXPECT_EQ(host.formList.fields(0)[0].value, "changed");
    EXPECT_EQ(host.formList.fields(0)[2].value, "");
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(p.fieldList()->selectedRows(), QList<int>{2}) << "the row the editor was last open on";
}

// A refused record restarts the run from the first selected row, not from the one refused. The
// editor therefore opens four times for two rows: f0, f1, then row 0 under its new name, and f1
// again.
TEST_F(EditorFixture, ModifyWithAnEmptyRecordStartsAgainAtTheFirstRow) {
    CWindowSavedNewItem& p = open(addForm("f", sixFields()));
    select({0, 1});
    host.edit([](CWindowSavedValue::Values& v) { v.name = "first"; });
    // A type made of a blank alone still counts as empty.
    host.edit([](CWindowSavedValue::Values& v) { v = CWindowSavedValue::Values(), v.type = " "; });
    host.edit([](CWindowSavedValue::Values& v) { v.name = "again"; });
    host.edit([](CWindowSavedValue::Values& v) { v.name = "second"; });
    p.Modify();
    EXPECT_EQ(host.scripted.lines(),
              QStringList{"ATTENTION!: This record is incorrect. Please, enter another record."});
    ASSERT_EQ(host.opened.size(), 4);
    EXPECT_EQ(host.opened[2].name, "first") << "row 0 again, with its change";
    EXPECT_EQ(host.formList.fields(0)[0].name, "again");
    EXPECT_EQ(host.formList.fields(0)[1].name, "second");
}

// Which rule applies to the number depends on the type the field had before the edit. A text field
// turned into a select ignores the typed 3 and keeps -1, while a select turned into text still
// stores its typed 7 as 6.
TEST_F(EditorFixture, ModifyAppliesTheValueNumberRulesOfTheEarlierType) {
    FormField withOptions = field("select", "s3", "b");
    withOptions.options = {"a", "b", "c", "d"};
    withOptions.valueNumber = 1;
    FormField plainSelect = field("select", "s2", "x");
    // Stored numbers count from 0 and the editor shows them from 1, so this 4 appears as 5.
    plainSelect.valueNumber = 4;
    CWindowSavedNewItem& p = open(addForm("f", {field("text", "t", "v"), plainSelect, withOptions}));

    select({0, 1, 2});
    host.edit([](CWindowSavedValue::Values& v) { v.type = "select", v.valueNumber = 3; }); // text -> select
    host.edit([](CWindowSavedValue::Values& v) { v.type = "text", v.valueNumber = 7; });   // select -> text
    host.edit([](CWindowSavedValue::Values& v) { v.optionChoice = "c"; });                 // a saved option
    p.Modify();
    // Only the select that has saved options opens with a list to choose from; a select without
    // them opens like a text field.
    EXPECT_EQ(host.openedWithOptions, (QList<bool>{false, false, true}));
    EXPECT_EQ(host.opened[1].valueNumber, 5) << "shown 1-based";
    EXPECT_EQ(host.opened[2].options, withOptions.options);
    const FieldList& fields = host.formList.fields(0);
    EXPECT_EQ(fields[0].type, "select");
    EXPECT_EQ(fields[0].valueNumber, -1);
    EXPECT_EQ(fields[1].type, "text");
    EXPECT_EQ(fields[1].valueNumber, 6);
    EXPECT_EQ(fields[2].value, "c");
    // The number comes from the place of the chosen option: c is third in the list, so 2.
    EXPECT_EQ(fields[2].valueNumber, 2);
}

TEST_F(EditorFixture, AddAppendsTheFieldAfterItsChecks) {
    CWindowSavedNewItem& p = open(addForm("f", sixFields()));
    // An empty record is refused, an empty name asked about; both open the editor anew.
    host.edit([](CWindowSavedValue::Values& v) { v.type = "  "; });
    // Answering no to the question about the empty name doesn't end Add; it opens the editor once
    // more.
    host.edit([](CWindowSavedValue::Values& v) { v.id = "only-id"; });
    host.scripted.answer(false);
    host.edit([](CWindowSavedValue::Values& v) {
        v.type = "select", v.name = " choice ", v.valueNumber = 3, v.singleLineValue = "third";
    });
    p.Add();
    EXPECT_EQ(host.scripted.lines(), QStringList({"ATTENTION!: This record is incorrect. Please, enter another record.",
                                                  "Warning: Are you sure you want to add field with empty name?"}));
    ASSERT_EQ(host.opened.size(), 3);
    // What was typed in a refused round is dropped, so the id entered in the second one does not
    // turn up in the third.
    for (const CWindowSavedValue::Values& v : host.opened) {
        EXPECT_EQ(v.type, "text") << "every time with the defaults";
        EXPECT_TRUE(v.name.isEmpty());
        EXPECT_EQ(v.valueNumber, -1);
    }
    EXPECT_EQ(host.openedWithOptions, (QList<bool>{false, false, false}));
    const FieldList& fields = host.formList.fields(0);
    ASSERT_EQ(fields.size(), 7);
    // The name is stored without the blanks around it, and the typed number 3 becomes 2 because
    // the new field is a select.
    EXPECT_EQ(fields[6].name, "choice");
    EXPECT_EQ(fields[6].value, "third");
    EXPECT_EQ(fields[6].valueNumber, 2);
    EXPECT_TRUE(fields[6].options.isEmpty());
    EXPECT_EQ(p.fieldList()->selectedRows(), QList<int>{6});
    // Three editors were opened, but only the accepted field causes a save.
    EXPECT_EQ(host.saves, 1);

    // The value comes from the control of the type.
    const struct {
        const char* type;
        QByteArray expected;
    } cases[] = {{"textarea", "multi"}, {"checkbox", "checked"}, {"image", "selected"}, {"hidden", "single"}};
    for (const auto& c : cases) {
        // Fills each control with a different text, so a value taken from the wrong one shows. The
        // reference to c is sound because the edit is used by the Add in the same round.
        host.edit([&c](CWindowSavedValue::Values& v) {
            v.type = c.type, v.name = "n", v.singleLineValue = "single", v.multiLineValue = "multi",
            v.checkBoxState = "checked", v.buttonState = "selected";
        });
        p.Add();
        EXPECT_EQ(host.formList.fields(0).last().value, c.expected) << c.type;
        EXPECT_EQ(host.formList.fields(0).last().valueNumber, -1) << c.type;
    }
}

TEST_F(EditorFixture, CopiedFieldsPasteOnAnyPageAsOftenAsWanted) {
    FormField withOptions = field("select", "s", "b");
    withOptions.options = {"a", "b"};
    addForm("first", {field("text", "a"), withOptions, field("text", "c")});
    addForm("second", {field("text", "z")});
    // Both pages exist at once on the same host, which shows that the copy is held outside the
    // page that made it.
    auto first = std::make_unique<CWindowSavedNewItem>(host, 0);
    auto second = std::make_unique<CWindowSavedNewItem>(host, 1);
    EXPECT_FALSE(second->pasteButton()->isEnabled());

    // The select helper works on the page member, so the first page has to be moved there.
    page = std::move(first);
    select({1, 2});
    page->Copy();
    EXPECT_TRUE(page->pasteButton()->isEnabled());
    EXPECT_EQ(host.saves, 0) << "Copy changes no form";
    // The other page learns of the copy when it is shown.
    second->UpdateFieldButtons();
    EXPECT_TRUE(second->pasteButton()->isEnabled());
    second->Paste();
    second->Paste();
    // Each paste appends the two copied fields in their order: z, s, c, s, c.
    const FieldList& pasted = host.formList.fields(1);
    ASSERT_EQ(pasted.size(), 5);
    // Compares the whole record, so the options and the value number have to survive the copy.
    EXPECT_EQ(pasted[1], withOptions);
    EXPECT_EQ(pasted[3], withOptions);
    EXPECT_EQ(pasted[4].name, "c");
    // One save for each paste.
    EXPECT_EQ(host.saves, 2);
}

TEST_F(EditorFixture, GoAsksAboutUnappliedChangesFirst) {
    CWindowSavedNewItem& p = open(addForm("f"));
    // Without unapplied changes, Go acts at once and asks nothing.
    p.Go();
    EXPECT_EQ(host.goes, QList<int>{0});
    EXPECT_TRUE(host.scripted.lines().isEmpty());

    p.titleEdit()->setText("typed");
    host.scripted.answer(false);
    p.Go();
    // A no stops Go and leaves the typed title on the page.
    EXPECT_EQ(host.goes, QList<int>{0});
    EXPECT_EQ(p.titleEdit()->text(), "typed");
    host.scripted.answer(true);
    p.Go();
    EXPECT_EQ(host.scripted.lines(),
              QStringList(2, "Warning: You didn't apply any changes. Do you want to reset them?"));
    // A yes first resets the page and then goes, so the typed title is lost and the stored one is
    // shown.
    EXPECT_EQ(host.goes, (QList<int>{0, 0}));
    EXPECT_EQ(p.titleEdit()->text(), "title f");
    EXPECT_FALSE(p.hasUnappliedChanges());
}

TEST_F(EditorFixture, UpdateFromCsvRefusesAnEmptyPath) {
    CWindowSavedNewItem& p = open(addForm("f"));
    // No path is set yet, which counts as a cancelled choice and gives no message, whereas the
    // path of blanks below brings the warning.
    p.UpdateFromCsv(); // cancelled
    host.csvPath = QStringLiteral("  ");
    p.UpdateFromCsv();
    EXPECT_EQ(host.scripted.lines(), QStringList{"Warning: File path for import is empty. Please try again."});
    EXPECT_TRUE(host.csvUpdates.isEmpty());
    host.csvPath = QStringLiteral("/tmp/values.csv");
    p.UpdateFromCsv();
    // The page hands the path on to the host and makes no save of its own.
    EXPECT_EQ(host.csvUpdates, QList<QString>{"/tmp/values.csv"});
    EXPECT_FALSE(p.hasUnappliedChanges());
    EXPECT_EQ(host.saves, 0);
}

TEST_F(EditorFixture, TheLowerHalfFollowsThePageSize) {
    CWindowSavedNewItem& p = open(addForm("f"));
    // Shown before resizing, because Qt holds back the resize event of a hidden widget until it is
    // shown.
    p.show();
    p.resize(615, 600); // q = 60
    // The list runs from x 10 to 600, and the five buttons of 70 under it leave 240, or four gaps
    // of 60. Each button therefore starts 130 after the one before: 10, 140, 270, 400, 530.
    EXPECT_EQ(p.fieldList()->geometry(), QRect(10, 183, 590, 375));
    EXPECT_EQ(p.fieldsBox()->geometry(), QRect(7, 151, 596, 437));
    EXPECT_EQ(p.updateFromCsvButton()->geometry(), QRect(490, 161, 110, 20));
    EXPECT_EQ(p.addButton()->geometry(), QRect(10, 563, 70, 20));
    EXPECT_EQ(p.modifyButton()->geometry(), QRect(140, 563, 70, 20));
    EXPECT_EQ(p.copyButton()->geometry(), QRect(270, 563, 70, 20));
    EXPECT_EQ(p.pasteButton()->geometry(), QRect(400, 563, 70, 20));
    EXPECT_EQ(p.deleteButton()->geometry(), QRect(530, 563, 70, 20));
}

TEST_F(EditorFixture, TabGoesThroughTheControlsInReadingOrder) {
    CWindowSavedNewItem& p = open(addForm("f", sixFields()));
    // Enables Modify, Copy and Delete, which would otherwise drop out of the Tab order.
    select({0});
    p.titleEdit()->setText("x"); // Save and Reset take part once enabled
    // The walk below skips hidden widgets, and the controls of a page that isn't shown count as
    // hidden.
    p.show();
    // Paste is disabled (nothing copied), so Tab passes it by.
    QWidget* expected[] = {p.nameEdit(),    p.titleEdit(),    p.urlEdit(),    p.fillActionList(),      p.linkingList(),
                           p.resetButton(), p.saveButton(),   p.goButton(),   p.updateFromCsvButton(), p.fieldList(),
                           p.addButton(),   p.modifyButton(), p.copyButton(), p.deleteButton()};
    QWidget* w = p.nameEdit();
    for (size_t i = 1; i < std::size(expected); ++i) {
        w = w->nextInFocusChain();
        // The focus chain also holds labels, boxes and inner parts of the controls, so the walk
        // passes over whatever Tab would not stop at.
        while (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisible() || w->focusProxy())
            w = w->nextInFocusChain();
        EXPECT_EQ(w, expected[i]) << i;
    }
    EXPECT_EQ(p.nameEdit()->accessibleName(), "Form");
    EXPECT_EQ(p.fillActionList()->accessibleName(), "Fill form action");
    EXPECT_EQ(p.fieldList()->accessibleName(), "Form Fields");
}

TEST_F(EditorFixture, AddAndModifyThroughTheFieldEditorWithTheKeyboard) {
    FormField password = field("password", "pw", "old");
    CWindowSavedNewItem& p = open(addForm("f", {password}));
    // Opens the real dialog from here on instead of using queued edits.
    host.realEditor = true;
    // Types into the dialog that is open: the name, then Enter for OK.
    auto typeInEditor = [](const QString& name, const QString& value) {
        // The timer is set before Add or Modify, which blocks until the dialog closes, and fires
        // inside the dialog's own event loop. The texts are captured by value because they are
        // used only then.
        QTimer::singleShot(0, [name, value] {
            auto* dialog = qobject_cast<CWindowSavedValue*>(QApplication::activeModalWidget());
            // A failure here leaves this function only, not the whole test.
            ASSERT_NE(dialog, nullptr);
            dialog->nameEdit()->setText(name);
            dialog->valueEdit()->setText(value);
            QTest::keyClick(dialog->nameEdit(), Qt::Key_Return);
        });
    };
    typeInEditor("user", "alice");
    p.Add();
    ASSERT_EQ(host.formList.fields(0).size(), 2);
    EXPECT_EQ(host.formList.fields(0)[1].name, "user");
    EXPECT_EQ(host.formList.fields(0)[1].value, "alice");

    select({0});
    typeInEditor("pw", "new secret");
    p.Modify();
    EXPECT_EQ(host.formList.fields(0)[0].value, "new secret");
    EXPECT_EQ(host.formList.fields(0)[0].type, "password");
    // The new value is stored in full, but the list goes on showing stars because the type is
    // still password.
    EXPECT_EQ(p.fieldList()->text(0, 4), "***");

    // Escape cancels and changes nothing.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    p.Add();
    EXPECT_EQ(host.formList.fields(0).size(), 2);
    // One save from Add and one from Modify; the cancelled Add brings none.
    EXPECT_EQ(host.saves, 2);
}
