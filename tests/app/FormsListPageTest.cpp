/*
 * Tests the forms list page: import from several file layouts and CSV, plain export, batch mode
 * and the sort option. A click on a page button asks the host for a path or settings, does the
 * work on the shared form list and tells the host about the outcome. Most tests use a scripted
 * host, which records those calls and passes imports on to a real main window, so that pages, tree
 * and storage can be checked too. Input files are built in memory in each layout and written to a
 * temporary folder.
 */
#include "ByteStream.h"
#include "CWindowSaved.h"
#include "FormsCodec.h"
#include "ShellFixture.h"
#include "Storage.h"
#include "TempFolder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>

namespace {

// Answers the page's dialogs from a script and hands new forms to a real main window.
class ScriptedListHost : public FormsListHost {
public:
    bool locked = false;
    QString path;
    // Counted from 1, while filtersSeen counts from 0: the CSV entry at filtersSeen.at(5) is
    // chosen with 6.
    int filterIndex = 1;
    // Makes both file dialogs return false and leave the caller's path untouched.
    bool cancelFile = false;
    QStringList filtersSeen;
    // The CSV dialog: the settings it answers with (nullopt cancels).
    std::optional<CsvImportSettings> csvAnswer;
    // Filled before the answer is looked at, so it holds the offered columns even when the dialog
    // is cancelled.
    QList<CsvColumn> columnsSeen;
    // May be null; imports are then recorded but no window is told to add pages for them.
    CMainWindow* window = nullptr;
    QList<int> imported;
    int sortChanges = 0;
    int batchOpened = 0;

    bool formsLocked() const override { return locked; }
    bool chooseImportFile(QWidget*, const QStringList& filters, QString* chosen, int* index) override {
        filtersSeen = filters;
        if (cancelFile)
            return false;
        *chosen = path;
        *index = filterIndex;
        return true;
    }
    bool chooseExportFile(QWidget*, QString* chosen) override {
        if (cancelFile)
            return false;
        *chosen = path;
        return true;
    }
    bool chooseCsvImport(QWidget*, QList<CsvColumn>& columns, CsvImportSettings& settings) override {
        columnsSeen = columns;
        if (!csvAnswer)
            return false;
        settings = *csvAnswer;
        return true;
    }
    void formsImported(int added) override {
        imported.append(added);
        // The command runs inside this call, so the pages, the tree and the stored forms are up to
        // date when click() returns.
        if (window)
            window->runCommand(CmdImportedForms);
    }
    void sortOrderChanged() override { ++sortChanges; }
    void openBatchMode(QWidget*) override { ++batchOpened; }
};

// The page is declared last and so destroyed first, before the shell and the host it was built
// from.
struct PageFixture {
    Shell shell;
    ScriptedListHost host;
    TempFolder dir;
    std::unique_ptr<CWindowSaved> page;

    explicit PageFixture(const QList<QByteArray>& names = {}) : shell(names) {
        shell.start();
        host.window = shell.window.get();
        // This page is separate from the one inside the main window, but both work on the same
        // form list. That lets the scripted host stand in for the real one while the real window
        // still follows the imports.
        page = std::make_unique<CWindowSaved>(shell.settings, shell.forms, shell.reporter, host);
    }
    // Runs a whole import through the button. The file does not have to exist, which the missing
    // file test relies on.
    void importFile(const QString& name, int filterIndex) {
        host.path = dir.file(name);
        host.filterIndex = filterIndex;
        page->importButton()->click();
    }
};

QList<QByteArray> names(const FormList& forms) {
    QList<QByteArray> out;
    for (int i = 0; i < forms.count(); ++i)
        out << forms.name(i);
    return out;
}

// Needs at least one name, since the first form is given a text field. The others have none.
QByteArray plainFile(const QList<QByteArray>& formNames) {
    FormList forms;
    for (const QByteArray& n : formNames)
        forms.AddForm(n, "t", "http://127.0.0.1/" + n, 1, 0);
    forms.fields(0).append(FormField{"text", "login", "alice", {}, -1, "l"});
    return EncodePlainForms(forms);
}

// One form "Mail" with one text field in an older layout.
QByteArray olderFile(OlderLayout layout) {
    ByteWriter w;
    // Only the oldest layout starts with these blocks; what follows them is the same as in V15.
    if (layout == OlderLayout::V10To11) {
        w.raw(QByteArray(61, 'p'));
        w.string("ignored block");
        w.raw(QByteArray(24, 'q'));
    }
    w.i32(1);
    w.string("Mail");
    w.string("Webmail");
    w.string("http://127.0.0.1/mail");
    w.i32(2);
    // This extra number is all that sets V16To18 apart from V15. Read with the wrong layout,
    // everything after it is out of step, starting with the field count.
    if (layout == OlderLayout::V16To18)
        w.i32(1);
    // One field follows: type, name, value, an option count of 0 and -1 for no chosen option. It
    // ends there, without the last string that a FormField of the current format has.
    w.u32(1);
    w.string("text");
    w.string("user");
    w.string("bob");
    w.u32(0);
    w.i32(-1);
    return w.data();
}

// Qt marks the shortcut letter of a label with an ampersand, so it is removed before labels are
// compared.
QString stripped(QString text) {
    return text.remove('&');
}

} // namespace

TEST(FormsListPage, ShowsItsControlsWithTheirLabelsAsNamesAndTheStoredSortOption) {
    PageFixture f;
    f.shell.settings.sortFormsByName = true;
    // The fixture built its own page before the setting was changed, so a new one is needed to see
    // the stored option at construction.
    CWindowSaved page(f.shell.settings, f.shell.forms, f.shell.reporter, f.host);
    EXPECT_EQ(page.pageNumber(), 10100);
    EXPECT_EQ(page.minimumPageSize(), QSize(450, 450));
    EXPECT_TRUE(page.sortCheckBox()->isChecked());
    const QList<std::pair<QAbstractButton*, QString>> controls = {{page.importButton(), "Import"},
                                                                  {page.exportButton(), "Export"},
                                                                  {page.batchButton(), "Batch Mode"},
                                                                  {page.sortCheckBox(), "Sort Forms By Name"}};
    for (const auto& [control, text] : controls)
        EXPECT_EQ(stripped(control->text()), text);
    // Tab goes Import, Export, Batch Mode, the check box.
    EXPECT_EQ(page.importButton()->nextInFocusChain(), page.exportButton());
    EXPECT_EQ(page.exportButton()->nextInFocusChain(), page.batchButton());
    EXPECT_EQ(page.batchButton()->nextInFocusChain(), page.sortCheckBox());
}

TEST(FormsListPage, TheMainWindowShowsThisPageForTheFormsListItem) {
    Shell shell({"a"});
    CMainWindow& w = shell.start();
    EXPECT_NE(qobject_cast<CWindowSaved*>(w.page(PageFormsList)), nullptr);
}

TEST(FormsListPage, ImportOfTheCurrentFormatTwiceAppendsWithStarredNamesPagesAndTreeItems) {
    PageFixture f({"bank"});
    f.dir.write("export.dat", plainFile({"mail", "shop"}));
    f.importFile("export.dat", 1);
    EXPECT_EQ(f.host.filtersSeen.size(), 9);
    EXPECT_EQ(f.host.filtersSeen.at(5), "CSV (Comma Separated Values) Files (*.csv)");
    f.importFile("export.dat", 5); // the "(*.*)" entry reads the same format
    // The first import finds no clash. The second meets its own names again, so "mail" becomes
    // "mail_*" and "shop" becomes "shop_*", while the forms already there keep their names.
    EXPECT_EQ(names(f.shell.forms), QList<QByteArray>({"bank", "mail", "shop", "mail_*", "shop_*"}));
    EXPECT_EQ(f.host.imported, QList<int>({2, 2}));
    // Counts the last import only, not the four forms added in total.
    EXPECT_EQ(f.page->lastImportCount(), 2);
    // Index 3 is "mail_*", so a renamed form keeps its fields.
    EXPECT_EQ(f.shell.forms.fields(3).value(0).value, "alice");
    EXPECT_EQ(f.shell.window->editorPages().size(), 5);
    EXPECT_EQ(f.shell.treeTexts(), QStringList({"Settings", "Form filling settings", "Forms list", "  bank", "  mail",
                                                "  shop", "  mail_*", "  shop_*"}));
    EXPECT_EQ(f.shell.storage.storedForms.count(), 5); // saved
    EXPECT_EQ(f.shell.reporter.count(), 0);
}

TEST(FormsListPage, EachOlderLayoutImportsThroughItsOwnEntryAndRefusesTheOthers) {
    const struct {
        OlderLayout layout;
        int filterIndex;
    } layouts[] = {{OlderLayout::V16To18, 2}, {OlderLayout::V15, 3}, {OlderLayout::V10To11, 4}};
    for (const auto& c : layouts) {
        // A new fixture for each layout keeps the expected list at "bank" plus one form.
        PageFixture f({"bank"});
        f.dir.write("old.dat", olderFile(c.layout));
        f.importFile("old.dat", c.filterIndex);
        ASSERT_EQ(names(f.shell.forms), QList<QByteArray>({"bank", "Mail"})) << c.filterIndex;
        EXPECT_EQ(f.shell.forms.fields(1).value(0).value, "bob");
        EXPECT_EQ(f.shell.window->editorPages().size(), 2);
        EXPECT_EQ(f.shell.reporter.count(), 0);
    }
    // A file of the current format read as one of the older ones.
    PageFixture f({"bank"});
    f.dir.write("export.dat", plainFile({"mail"}));
    f.importFile("export.dat", 3);
    EXPECT_EQ(f.shell.reporter.lines(), QStringList({"Error: File format doesn't match selected program version."}));
    EXPECT_EQ(names(f.shell.forms), QList<QByteArray>({"bank"}));
    // A refused file must not reach the host at all, not even with a count of 0.
    EXPECT_TRUE(f.host.imported.isEmpty());
}

TEST(FormsListPage, DamagedEncryptedMissingAndEmptyPathsImportNothing) {
    PageFixture f({"bank"});
    // A damaged file: the header and a count with nothing behind it.
    QByteArray damaged = plainFile({"mail", "shop"});
    // An import is all or nothing: the list still holds only "bank" at the end, so nothing read
    // before the cut may be kept.
    damaged.chop(10);
    f.dir.write("damaged.dat", damaged);
    f.importFile("damaged.dat", 1);
    // An enciphered forms.dat is not a plain file.
    {
        // The storage gets its own reporter, so its messages cannot mix with those expected from
        // the page. It writes forms.dat into the folder the page then imports from.
        ScriptedReporter quiet;
        Storage storage(f.dir.path(), quiet);
        storage.forms.AddForm("secret", "", "", 1, 0);
        storage.MakeEncryptionSecrets("pass");
        ASSERT_TRUE(storage.SaveEncryptedForms());
    }
    f.importFile("forms.dat", 1);
    const QString mismatch = "Error: File format doesn't match selected program version.";
    EXPECT_EQ(f.shell.reporter.lines(), QStringList({mismatch, mismatch}));
    f.shell.reporter.clear();
    f.importFile("no-such-file.dat", 1); // silently nothing
    // A path made only of blanks counts as empty.
    f.host.path = "   ";
    f.page->importButton()->click();
    EXPECT_EQ(f.shell.reporter.lines(), QStringList({"Warning: File path for import is empty. Please try again."}));
    f.host.cancelFile = true;
    f.page->importButton()->click();
    // The one line is still the warning for the blank path: cancelling the dialog adds no message.
    EXPECT_EQ(f.shell.reporter.count(), 1);
    EXPECT_EQ(names(f.shell.forms), QList<QByteArray>({"bank"}));
    EXPECT_TRUE(f.host.imported.isEmpty());
}

TEST(FormsListPage, CsvImportGoesThroughTheDialogAndCancelAddsNothing) {
    // The existing form takes the first name the CSV import would give, which forces a clash.
    PageFixture f({"Imported_1"});
    f.dir.write("people.csv", "Login,Remember==CHECKBOX\r\nalice,1\r\nbob,0\r\n");
    CsvImportSettings settings;
    settings.title = "Login page";
    settings.url = "http://127.0.0.1/login";
    f.host.csvAnswer = settings;
    f.importFile("people.csv", 8); // predefined types
    ASSERT_EQ(f.host.columnsSeen.size(), 2);
    EXPECT_EQ(f.host.columnsSeen.at(1).nameInFile, "Remember");
    EXPECT_EQ(f.host.columnsSeen.at(1).typeInForm, "checkbox");
    // Two rows make two forms, Imported_1 and Imported_2. The first name is taken and gets the
    // "_*" ending; the second is free.
    EXPECT_EQ(names(f.shell.forms), QList<QByteArray>({"Imported_1", "Imported_1_*", "Imported_2"}));
    // Index 2 is bob's row and field 1 is Remember: its 0 turns into "unchecked" because the
    // header gave the column the checkbox type.
    EXPECT_EQ(f.shell.forms.fields(2).value(1).value, "unchecked");
    EXPECT_EQ(f.shell.window->editorPages().size(), 3);

    f.importFile("people.csv", 6); // plain: the header cell stays whole
    EXPECT_EQ(f.host.columnsSeen.at(1).nameInFile, "Remember==CHECKBOX");
    EXPECT_EQ(f.shell.forms.count(), 5);
    // The file is still chosen, but the CSV dialog is now cancelled. The count stays at 5 and the
    // host hears of no third import.
    f.host.csvAnswer.reset();
    f.importFile("people.csv", 7);
    EXPECT_EQ(f.shell.forms.count(), 5);
    EXPECT_EQ(f.host.imported, QList<int>({2, 2}));
}

TEST(FormsListPage, ExportWritesThePlainEncodingAndRefusesReservedNames) {
    PageFixture f({"bank", "mail"});
    f.shell.settings.formsEncryption = true; // the export is plain all the same
    f.host.path = f.dir.file("backup.dat");
    f.page->exportButton()->click();
    // The exported forms are readable text, so only the owner may read or write the file.
    EXPECT_EQ(FileMode(f.host.path), 0600);
    // A second, empty fixture reads the file back, so the names return without clashes. The path
    // is set by hand because importFile would look in this fixture's own folder.
    PageFixture g;
    g.host.path = f.dir.file("backup.dat");
    g.host.filterIndex = 1;
    g.page->importButton()->click();
    EXPECT_EQ(names(g.shell.forms), QList<QByteArray>({"bank", "mail"}));

    // The check ignores letter case and looks at how the name ends: "myforms.dat" is refused for
    // its "forms.dat" ending and "Settings.DAT" despite its capitals.
    for (const QString& reserved : {f.dir.file("myforms.dat"), f.dir.file("Settings.DAT")}) {
        f.host.path = reserved;
        f.page->exportButton()->click();
        EXPECT_FALSE(QFileInfo::exists(reserved));
    }
    f.host.path = " ";
    f.page->exportButton()->click();
    EXPECT_EQ(f.shell.reporter.lines(),
              QStringList({"Warning: This file name is reserved in Bramble Quill. Please enter another file name.",
                           "Warning: This file name is reserved in Bramble Quill. Please enter another file name.",
                           "Warning: You haven't entered file name."}));
}

TEST(FormsListPage, WhileLockedEveryButtonRefusesButTheSortOptionIsStillStored) {
    PageFixture f({"bank"});
    f.host.locked = true;
    f.host.path = f.dir.file("x.dat");
    f.page->importButton()->click();
    f.page->exportButton()->click();
    f.page->batchButton()->click();
    // The check box has already switched when the lock is noticed, so the setting follows it. The
    // host is not told, and the tree is not reordered.
    f.page->sortCheckBox()->click();
    EXPECT_TRUE(f.shell.settings.sortFormsByName);
    EXPECT_EQ(f.host.sortChanges, 0);
    EXPECT_EQ(f.host.batchOpened, 0);
    EXPECT_EQ(f.shell.reporter.lines(), QStringList(4, "ATTENTION!: You need to unlock Forms"));
    EXPECT_FALSE(QFileInfo::exists(f.host.path));

    f.host.locked = false;
    // A second click switches the option back, and with the lock gone the host is told, once.
    f.page->sortCheckBox()->click();
    EXPECT_FALSE(f.shell.settings.sortFormsByName);
    EXPECT_EQ(f.host.sortChanges, 1);
    f.page->batchButton()->click();
    EXPECT_EQ(f.host.batchOpened, 1);
}

TEST(FormsListPage, TheRealHostReordersTheTreeAfterTheSortOptionChanges) {
    Shell shell({"mail", "Bank"});
    CMainWindow& w = shell.start();
    // This is the window's own page with its real host, not a page built on the scripted one.
    auto* page = qobject_cast<CWindowSaved*>(w.page(PageFormsList));
    ASSERT_NE(page, nullptr);
    page->sortCheckBox()->click();
    QCoreApplication::processEvents(); // the command is posted
    EXPECT_TRUE(shell.settings.sortFormsByName);
    EXPECT_EQ(shell.treeTexts(), QStringList({"Settings", "Form filling settings", "Forms list", "  Bank", "  mail"}));
    // Only the tree is sorted. The form list keeps its order, so form indexes and their editor
    // pages still match.
    EXPECT_EQ(shell.forms.name(0), "mail");
}
