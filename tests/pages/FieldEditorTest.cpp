// The field editor and the password generator, as widgets.
#include "CPassGenerate.h"
#include "CWindowSavedValue.h"
#include "NumberBox.h"
#include "PasswordRandom.h"
#include "ScriptedReporter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// One field editor window together with the settings and reporter it is built from. The dialog is
// declared last and so destroyed first, while the two objects handed to its constructor still
// exist.
struct Editor {
    AppSettings settings;
    ScriptedReporter reporter;
    std::unique_ptr<CWindowSavedValue> dialog;

    // The new dialog is built before the assignment destroys the old one, so a reference returned
    // by an earlier call dangles once open() runs again on the same Editor.
    CWindowSavedValue& open(const CWindowSavedValue::Values& values, qint32 selectFieldsBy = 1,
                            bool editSavedOptions = false) {
        dialog = std::make_unique<CWindowSavedValue>(values, selectFieldsBy, editSavedOptions, settings, reporter);
        dialog->show();
        // Focus moves (and the corrections on leaving a control) need the active window.
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return *dialog;
    }
    // The value controls in sight, with E for enabled and D for disabled.
    QStringList shown() const {
        // Names come out in table order, so expected lists must keep to it: a select chosen by
        // number gives value(D), number, label. Visibility is only meaningful once open() has
        // shown the window. A hidden control adds no name, but it fails the test if it is still
        // enabled.
        const struct {
            QWidget* w;
            const char* name;
        } controls[] = {{dialog->valueEdit(), "value"},         {dialog->multiLineEdit(), "multi"},
                        {dialog->checkBoxStateList(), "check"}, {dialog->buttonStateList(), "button"},
                        {dialog->optionList(), "options"},      {dialog->valueNumberBox(), "number"},
                        {dialog->valueNumberLabel(), "label"},  {dialog->showPasswordButton(), "show"},
                        {dialog->generateButton(), "generate"}};
        QStringList out;
        for (const auto& c : controls) {
            if (c.w->isVisible())
                out << QString::fromLatin1(c.name) + (c.w->isEnabled() ? "" : "(D)");
            else
                EXPECT_FALSE(c.w->isEnabled()) << c.name << ": a hidden control is also disabled";
        }
        return out;
    }
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand to make the dialog react. The text has to be in the list:
    // findText() gives -1 otherwise, which clears the selection.
    void chooseType(const QString& type) {
        QComboBox* list = dialog->typeList();
        list->setCurrentIndex(list->findText(type));
        emit list->activated(list->currentIndex());
    }
};

// Puts the same value in the slot of each kind of control, so a test can use any type without
// knowing which slot it reads. The remaining members keep their defaults.
CWindowSavedValue::Values valuesOf(const QByteArray& type, const QByteArray& value = {}) {
    CWindowSavedValue::Values v;
    v.type = type;
    v.singleLineValue = value;
    v.multiLineValue = value;
    v.checkBoxState = value;
    v.optionChoice = value;
    return v;
}

} // namespace

TEST(FieldEditor, EachTypeShowsItsValueControl) {
    // For select, 1 leaves the text value usable and greys out the number with its label, while 0
    // turns this around. Both stay in sight either way, which is why (D) entries appear in these
    // two rows only.
    const struct {
        const char* type;
        qint32 selectFieldsBy;
        QStringList shown;
    } cases[] = {
        {"text", 1, {"value"}},
        {"hidden", 1, {"value"}},
        {"radio", 1, {"value"}},
        {"email", 1, {"value"}}, // a type outside the list
        {"password", 1, {"value", "show", "generate"}},
        {"textarea", 1, {"multi"}},
        {"checkbox", 1, {"check"}},
        {"submit", 1, {"button"}},
        {"image", 1, {"button"}},
        {"button", 1, {"button"}},
        {"select", 1, {"value", "number(D)", "label(D)"}},
        {"select", 0, {"value(D)", "number", "label"}},
    };
    for (const auto& c : cases) {
        Editor e;
        CWindowSavedValue& d = e.open(valuesOf(c.type, "v"), c.selectFieldsBy);
        EXPECT_EQ(e.shown(), c.shown) << c.type << " " << c.selectFieldsBy;
        EXPECT_EQ(d.valueEdit()->echoMode(), QByteArray(c.type) == "password" ? QLineEdit::Password : QLineEdit::Normal)
            << c.type;
    }
    Editor e;
    CWindowSavedValue& d = e.open(valuesOf("email"));
    EXPECT_EQ(d.typeList()->currentIndex(), -1);
    EXPECT_EQ(d.values().type, "") << "a type without an entry reads back empty";
    QStringList types;
    for (int i = 0; i < d.typeList()->count(); ++i)
        types << d.typeList()->itemText(i);
    // Compares order as well as content, so a type added to the list must be entered here at its
    // alphabetical place.
    EXPECT_EQ(types, QStringList({"button", "checkbox", "hidden", "image", "password", "radio", "select", "submit",
                                  "text", "textarea"}));
}

TEST(FieldEditor, ChangingTheTypeMovesTheValueControl) {
    Editor e;
    // valuesOf() sets "checked" in all value slots, so the same word is expected in the check box
    // list, then the line edit, then the multi-line edit as the type changes.
    CWindowSavedValue& d = e.open(valuesOf("checkbox", "checked"));
    EXPECT_EQ(e.shown(), QStringList{"check"});
    EXPECT_EQ(d.checkBoxStateList()->currentText(), "checked");
    EXPECT_EQ(d.values().checkBoxState, "checked");
    e.chooseType("text");
    EXPECT_EQ(e.shown(), QStringList{"value"});
    EXPECT_EQ(d.valueEdit()->text(), "checked");
    e.chooseType("password");
    EXPECT_EQ(e.shown(), QStringList({"value", "show", "generate"}));
    EXPECT_EQ(d.valueEdit()->echoMode(), QLineEdit::Password);
    e.chooseType("textarea");
    EXPECT_EQ(e.shown(), QStringList{"multi"});
    EXPECT_EQ(d.multiLineEdit()->toPlainText(), "checked");
}

TEST(FieldEditor, SavedOptionsOfferTheStoredChoice) {
    Editor e;
    CWindowSavedValue::Values v = valuesOf("select", "c");
    v.options = {"a", "b", "c", "d"};
    v.valueNumber = 3; // stored value number 2, shown 1-based
    // With saved options offered, the option list takes the place of both the value and the number
    // controls, although the type is select. Value number 3 selects index 2 of a, b, c, d, which
    // is "c".
    CWindowSavedValue& d = e.open(v, 0, true);
    EXPECT_EQ(e.shown(), QStringList{"options"});
    EXPECT_EQ(d.optionList()->count(), 4);
    EXPECT_EQ(d.optionList()->currentText(), "c");
    EXPECT_EQ(d.values().optionChoice, "c");

    // Number 9 would be index 8, beyond the last index 3, so nothing is selected and the choice
    // reads back empty. The second open() destroys the dialog behind d, hence the access through
    // e.dialog below.
    v.valueNumber = 9; // no such option
    e.open(v, 0, true);
    EXPECT_EQ(e.dialog->optionList()->currentIndex(), -1);
    EXPECT_EQ(e.dialog->values().optionChoice, "");
}

TEST(FieldEditor, TheValueNumberIsBroughtIntoRangeWhenLeft) {
    // The accepted range is 1 to 999, and entries outside it go to the nearer end. The
    // twenty-digit entry does not fit even a 64-bit integer, so it shows that an overflowing
    // number ends at 999 instead of wrapping or falling to 1.
    const struct {
        const char* typed;
        int shown;
    } cases[] = {{"0", 1}, {"1500", 999}, {"42", 42}, {"99999999999999999999", 999}};
    for (const auto& c : cases) {
        Editor e;
        CWindowSavedValue& d = e.open(valuesOf("select"), 0);
        NumberBox* box = d.valueNumberBox();
        box->setFocus();
        // Selecting everything makes the typed digits replace the number already there instead of
        // joining it.
        box->selectAll();
        QTest::keyClicks(box, c.typed);
        d.nameEdit()->setFocus(); // leaves the value number
        EXPECT_EQ(box->value(), c.shown) << c.typed;
        EXPECT_EQ(box->text(), QString::number(c.shown)) << c.typed;
    }
    Editor e;
    CWindowSavedValue& d = e.open(valuesOf("select"), 0);
    QTest::keyClicks(d.valueNumberBox(), "x-");
    EXPECT_EQ(d.valueNumberBox()->text().contains('x'), false) << "digits only";
}

TEST(FieldEditor, ShowPasswordTogglesOnlyForPasswords) {
    Editor e;
    CWindowSavedValue& d = e.open(valuesOf("password", "secret"));
    QPushButton* toggle = d.showPasswordButton();
    QTest::mouseClick(toggle, Qt::LeftButton);
    // Dropping '&' keeps the keyboard mnemonic marker out of the comparison.
    EXPECT_EQ(toggle->text().remove('&'), "Hide password");
    EXPECT_EQ(d.valueEdit()->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(toggle->text().remove('&'), "Show password");
    EXPECT_EQ(d.valueEdit()->echoMode(), QLineEdit::Password);

    e.chooseType("text");
    // Called directly because the button is out of sight for a text field, where a mouse click
    // could not reach it. The call must leave both the echo mode and the button's caption as they
    // are.
    d.togglePassword();
    EXPECT_EQ(d.valueEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(toggle->text().remove('&'), "Show password");
}

TEST(FieldEditor, AGeneratedPasswordReplacesTheValueAsTheToggleStands) {
    Editor e;
    CWindowSavedValue& d = e.open(valuesOf("password", "old"));
    // A generator fills the buffer and returns true to have its password taken over. Returning
    // false means cancelled, and the text in the value control then stays.
    d.setGenerator([](QByteArray* password) {
        *password = "Gen3rated";
        return true;
    });
    // Reveals the password first, so the check after generating shows that the new text keeps the
    // visible echo mode instead of going back to dots.
    d.togglePassword();
    d.generatePassword();
    EXPECT_EQ(d.valueEdit()->text(), "Gen3rated");
    EXPECT_EQ(d.valueEdit()->echoMode(), QLineEdit::Normal);
    d.setGenerator([](QByteArray*) { return false; });
    d.generatePassword();
    EXPECT_EQ(d.valueEdit()->text(), "Gen3rated") << "a cancelled generator changes nothing";
}

TEST(FieldEditor, EnterIsOkAndEscapeIsCancel) {
    for (const bool enter : {true, false}) {
        Editor e;
        CWindowSavedValue& d = e.open(valuesOf("text", "v"));
        d.nameEdit()->setFocus();
        QTest::keyClicks(d.nameEdit(), "typed");
        // exec() blocks until the dialog closes, so the key press is queued beforehand and
        // delivered by the event loop that exec() runs. With the dialog as context, the call is
        // dropped if the dialog is destroyed first.
        QTimer::singleShot(0, &d,
                           [&d, enter] { QTest::keyClick(d.nameEdit(), enter ? Qt::Key_Return : Qt::Key_Escape); });
        const int result = d.exec();
        EXPECT_EQ(result, enter ? QDialog::Accepted : QDialog::Rejected);
        if (enter) {
            EXPECT_EQ(d.values().name, "typed");
        }
    }
}

TEST(FieldEditor, EveryControlIsNamedByItsLabel) {
    Editor e;
    CWindowSavedValue& d = e.open(valuesOf("select"), 0);
    EXPECT_EQ(d.typeList()->accessibleName(), "Type");
    EXPECT_EQ(d.nameEdit()->accessibleName(), "Name");
    EXPECT_EQ(d.idEdit()->accessibleName(), "ID");
    EXPECT_EQ(d.valueEdit()->accessibleName(), "Value");
    EXPECT_EQ(d.valueNumberBox()->accessibleName(), "Value number");
    // The buddy link makes the label's mnemonic move the focus to the number box.
    EXPECT_EQ(d.valueNumberLabel()->buddy(), d.valueNumberBox());
}

// ---- the generator ------------------------------------------------------------------------------

TEST(PasswordGenerator, TheLinearGeneratorStartsAsGiven) {
    SeedRandom(1);
    // One step of a linear congruential generator from state 1: 843314861 + 453816693 =
    // 1297131554, already below 2^31, so the modulo changes nothing and the draw is about 0.604.
    // The comparison is exact, so any change to the constants or the division shows.
    EXPECT_EQ(NextRandom(), double((843314861ull + 453816693ull) % (1ull << 31)) / double(1ull << 31));
    SeedRandom(0); // 0 seeds as 1
    const double first = NextRandom();
    SeedRandom(1);
    EXPECT_EQ(NextRandom(), first);
    for (int i = 0; i < 1000; ++i) {
        const double x = NextRandom();
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
    }
}

TEST(PasswordGenerator, UPicksTheClassAndVTheCharacter) {
    // u, v pairs: the thresholds 13/31 and 26/31 decide the order of the classes.
    const double t1 = 13.0 / 31.0, t2 = 26.0 / 31.0;
    // With all classes on, u = 13/31 still gives a small letter and v = 0 makes it 'a'. The next
    // double above gives a capital, 0.5 * 26 = 13, 'N'. At 26/31 a digit comes, 0.99 * 10 cut to
    // 9. Last, u = 0.1 with v = 0.999 gives 'z'.
    const QList<double> draws = {t1, 0.0, std::nextafter(t1, 1.0), 0.5, t2, 0.99, 0.1, 0.999};
    const struct {
        bool letters, capitals, digits;
        QByteArray expected;
    } cases[] = {
        {true, true, true, "aN9z"},
        {true, false, true, "a59z"}, // letters and digits: a small letter only while u <=
                                     // 13/31
        {false, false, true, "0599"},
        {false, true, false, "ANZZ"},
        {false, false, false, ""},
    };
    for (const auto& c : cases) {
        // Starts each row at the first pair. Four characters use two draws each, which is exactly
        // the eight listed.
        int next = 0;
        const QByteArray password =
            MakePassword(4, c.letters, c.capitals, c.digits, [&] { return draws.at(next++ % draws.size()); });
        EXPECT_EQ(password, c.expected) << c.letters << c.capitals << c.digits;
    }
    // Drawn from the secure source, letters and digits give both and nothing else.
    const QByteArray password = MakePassword(2000, true, false, true, SecureRandom);
    ASSERT_EQ(password.size(), 2000);
    bool letter = false, digit = false;
    for (char ch : password) {
        ASSERT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) << ch;
        // The assertion above leaves only two ranges, and digits come before small letters in
        // ASCII, so one comparison is enough to tell them apart.
        letter |= ch >= 'a';
        digit |= ch <= '9';
    }
    EXPECT_TRUE(letter && digit);
}

TEST(PasswordGenerator, TheDialogKeepsItsRulesAndItsSettings) {
    // The length is corrected when the box loses focus: 150 becomes 32 and 0 becomes 1, while 50
    // and 7 are kept.
    const struct {
        const char* typed;
        int length;
    } cases[] = {{"50", 50}, {"150", 32}, {"0", 1}, {"7", 7}};
    for (const auto& c : cases) {
        AppSettings settings;
        settings.generatorLetters = false;
        settings.generatorCapitals = false;
        settings.generatorDigits = true;
        ScriptedReporter reporter;
        CPassGenerate dialog(settings, reporter);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_FALSE(dialog.lettersBox()->isChecked());
        EXPECT_TRUE(dialog.digitsBox()->isChecked());
        dialog.lengthBox()->setFocus();
        dialog.lengthBox()->selectAll();
        QTest::keyClicks(dialog.lengthBox(), c.typed);
        // Moving the focus commits the typed length without toggling the box. Ok is clicked
        // afterwards, so the password and the stored setting both use the corrected number.
        dialog.digitsBox()->setFocus();
        EXPECT_EQ(dialog.lengthBox()->value(), c.length) << c.typed;
        dialog.okButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.password().size(), c.length);
        for (char ch : dialog.password())
            EXPECT_TRUE(ch >= '0' && ch <= '9') << ch;
        EXPECT_EQ(settings.generatorLength, c.length);
        EXPECT_TRUE(reporter.lines().isEmpty());
    }
}

TEST(PasswordGenerator, ClassBoxesAreStoredAtOnceAndNoneIsRefused) {
    AppSettings settings;
    settings.generatorLength = 12;
    ScriptedReporter reporter;
    CPassGenerate dialog(settings, reporter);
    dialog.show();
    EXPECT_EQ(dialog.lengthBox()->value(), 12);
    // One click each must leave all three classes off, so this relies on default settings that
    // have them on.
    for (QCheckBox* box : {dialog.lettersBox(), dialog.capitalsBox(), dialog.digitsBox()})
        box->click();
    EXPECT_FALSE(settings.generatorLetters || settings.generatorCapitals || settings.generatorDigits);
    // A length differing from the stored 12 makes the last check meaningful: neither the refused
    // Ok nor the later reject() may write 20 to the settings.
    dialog.lengthBox()->setValue(20);
    dialog.okButton()->click();
    EXPECT_TRUE(dialog.isVisible()) << "stays open";
    EXPECT_EQ(reporter.lines(),
              QStringList{"Warning: Password can't be generated, as you haven't choosen any symbols."});
    dialog.capitalsBox()->click();
    EXPECT_TRUE(settings.generatorCapitals);
    dialog.reject();
    EXPECT_EQ(settings.generatorLength, 12) << "the length is stored by Ok only";
    EXPECT_TRUE(dialog.password().isEmpty());
}

TEST(PasswordGenerator, CancelIsTheDefaultButton) {
    AppSettings settings;
    ScriptedReporter reporter;
    CPassGenerate dialog(settings, reporter);
    // Return is pressed in the length box, not on a button, so it goes to the dialog's default
    // button and must end in Rejected with no password made.
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(dialog.lengthBox(), Qt::Key_Return); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(dialog.password().isEmpty());
}
