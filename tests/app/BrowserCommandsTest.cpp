#include "BrowserCommands.h"

#include "FormsListWiring.h"
#include "RecordingWaiter.h"
#include "ShellFixture.h"
#include "TestPage.h"

#include <functional>

namespace {

// The whole report as reporter.lines() gives it: title, colon and text in one string.
const QString kSaveMissing = "Bramble Quill: To save web form, you should open necessary page in your browser.";

class TestTarget : public TargetPage {
public:
    // The document is shared and not copied, so the test sees in its own pointer what the commands
    // do to the page.
    TestTarget(QByteArray title, QByteArray url, TestDocumentPtr document)
        : m_title(std::move(title)), m_url(std::move(url)), m_document(std::move(document)) {}
    QByteArray title() override { return m_title; }
    QByteArray url() override { return m_url; }
    DocumentPtr document() override { return m_document; }

private:
    QByteArray m_title, m_url;
    TestDocumentPtr m_document;
};

// One tab, or none (then the finder reports, as the real one does).
class TestBrowsers : public BrowserAccess {
public:
    TargetPagePtr target;
    QList<TargetPurpose> asked;
    // Notes the purpose before looking for a tab, so failed searches count too. An empty list
    // therefore proves that a command was refused before it looked for a browser.
    TargetPagePtr FindTargetBrowser(TargetPurpose purpose, Reporter& reporter) override {
        asked << purpose;
        if (!target)
            reporter.message("Bramble Quill", QString(),
                             "To save web form, you should open necessary page in your browser.", ReportIcon::Message);
        return target;
    }
    bool OpenBrowser(QString*) override { return true; }
};

// Lets a test act while the submit delay runs.
class HookWaiter : public RecordingWaiter {
public:
    std::function<void()> during;
    // Logs the pause first and then runs the hook, still inside the wait, so the hook acts while
    // the command is in progress.
    void wait(int ms) override {
        RecordingWaiter::wait(ms);
        if (during)
            during();
    }
};

// Four fields of four types, the number the tests expect to be captured. The submit button is what
// a fill with submit has to click.
TestDocumentPtr loginPage() {
    return TestDocument::make({Input("text", "user", "bob"), Input("password", "pass", "secret"),
                               CheckBox("remember", true), Input("submit", "go")});
}

struct BrowserShell : Shell {
    // The browsers and the waiter are declared before the commands that work with them, so they
    // are destroyed after them.
    TestBrowsers browsers;
    HookWaiter waiter;
    std::unique_ptr<BrowserCommands> commands;

    explicit BrowserShell(const QList<QByteArray>& names = {}) : Shell(names) {}
    // Forms meant to be loaded have to be in the storage before this call, since it starts the
    // window. The commands come second because they are built on that window.
    CMainWindow& begin() {
        CMainWindow& w = start();
        commands = std::make_unique<BrowserCommands>(w, browsers, waiter);
        // From here on the window passes its web form commands to this object, which the fixture
        // goes on owning.
        w.setWebFormCommands(commands.get());
        return w;
    }
    void open(const TestDocumentPtr& page, const QByteArray& title = "Login - Example",
              const QByteArray& url = "http://127.0.0.1/login") {
        // Pauses go into the page's own log, so "wait 1000" and "go.click" stand in one list in
        // the order they happened.
        waiter.setLog(page->log());
        browsers.target = std::make_shared<TestTarget>(title, url, page);
    }
};

} // namespace

// The browser is looked for before a name is asked, so without a tab the finder's report is all
// that happens.
TEST(BrowserCommands, SaveWithoutABrowserOnlyReports) {
    BrowserShell shell;
    CMainWindow& w = shell.begin();
    w.onHotKey(HotKeySaveId);
    EXPECT_EQ(shell.reporter.lines(), QStringList({kSaveMissing}));
    EXPECT_EQ(shell.browsers.asked, QList<TargetPurpose>({TargetPurpose::Save}));
    EXPECT_TRUE(shell.dialogs.asked.isEmpty());
    EXPECT_EQ(shell.forms.count(), 0);
}

TEST(BrowserCommands, SaveAsksForANameAndStoresThePageAsANewForm) {
    BrowserShell shell({"other"});
    CMainWindow& w = shell.begin();
    shell.open(loginPage());
    // Names are trimmed first: the blanks become empty and are refused, which asks again, and the
    // second answer is stored as "Login". That makes two dialogs and one message.
    shell.dialogs.name("   ");
    shell.dialogs.name("  Login  ");
    w.onHotKey(HotKeySaveId);

    EXPECT_EQ(shell.reporter.lines(), QStringList({"ATTENTION!: This name is incorrect. Please, enter another name."}));
    ASSERT_EQ(shell.forms.count(), 2);
    const FormRecord& form = shell.forms.at(1);
    EXPECT_EQ(form.name, "Login");
    EXPECT_EQ(form.title, "Login - Example");
    EXPECT_EQ(form.url, "http://127.0.0.1/login");
    EXPECT_EQ(form.fillAction, shell.settings.defaultFillAction);
    QStringList fields;
    for (const FormField& f : form.fields)
        fields << f.type + ":" + f.name + "=" + f.value;
    // Captured fields do not keep the page's order: the check box is third on the page and first
    // here.
    EXPECT_EQ(fields, QStringList({"checkbox:remember=checked", "text:user=bob", "password:pass=secret",
                                   "submit:go=not selected"}));
    EXPECT_EQ(shell.storage.formSaves, 1);
    // The new form goes to the end of the list, index 1 after "other", and its editor page is
    // opened and selected in the left panel.
    EXPECT_EQ(w.currentPage(), EditorPage(1));
    EXPECT_EQ(w.leftPanel()->selectedPage(), EditorPage(1));
    EXPECT_EQ(shell.dialogs.asked.size(), 2);
    EXPECT_TRUE(shell.dialogs.asked.first().naming);
}

TEST(BrowserCommands, SaveOverAUsedNameReplacesOnlyTheFields) {
    BrowserShell shell({"Login"});
    // Values that differ from what a new form would have to be given by chance; they are set
    // before begin() so that the window loads them, and the overwrite has to keep them.
    shell.storage.storedForms.fillAction(0) = 2;
    shell.storage.storedForms.fieldsLinking(0) = 1;
    CMainWindow& w = shell.begin();
    shell.open(loginPage(), "Other title", "http://other/");
    // The first name is taken and the overwrite is refused, which asks for a name again. The
    // second, once trimmed, is the same name and is agreed to, hence two equal warnings.
    shell.dialogs.name("Login");
    shell.dialogs.name(" Login ");
    shell.reporter.answer(false);
    shell.reporter.answer(true);
    w.onHotKey(HotKeySaveId);

    const QString overwrite = "Warning: This name is already used. Are you sure want to overwrite";
    EXPECT_EQ(shell.reporter.lines(), QStringList({overwrite, overwrite}));
    ASSERT_EQ(shell.forms.count(), 1);
    // Title and address are still those of the stored form, not those of the open page; only the
    // four fields are new.
    EXPECT_EQ(shell.forms.at(0).title, "title Login");
    EXPECT_EQ(shell.forms.at(0).url, "http://x/Login");
    EXPECT_EQ(shell.forms.at(0).fillAction, 2);
    EXPECT_EQ(shell.forms.at(0).fieldsLinking, 1);
    EXPECT_EQ(shell.forms.at(0).fields.size(), 4);
    EXPECT_EQ(w.editorPages().size(), 1);
    EXPECT_EQ(w.currentPage(), PageFirstEditor);

    // The overwrite test is byte for byte: another letter case saves a form of its own.
    shell.reporter.clear();
    shell.dialogs.name("login");
    w.onHotKey(HotKeySaveId);
    EXPECT_TRUE(shell.reporter.lines().isEmpty());
    ASSERT_EQ(shell.forms.count(), 2);
    EXPECT_EQ(shell.forms.at(1).name, "login");
    EXPECT_EQ(shell.forms.at(1).url, "http://other/");
}

TEST(BrowserCommands, SaveCancelledStoresNothingAndLockedRefuses) {
    BrowserShell shell;
    CMainWindow& w = shell.begin();
    shell.open(loginPage());
    shell.dialogs.cancel();
    w.onHotKey(HotKeySaveId);
    EXPECT_EQ(shell.forms.count(), 0);
    EXPECT_EQ(shell.storage.formSaves, 0);
    EXPECT_EQ(shell.commands->capturedFields().size(), 4); // the buffer keeps what it read

    w.setFormsLocked(true);
    w.onHotKey(HotKeySaveId);
    w.onHotKey(HotKeyFillId);
    EXPECT_EQ(shell.reporter.lines(), QStringList(2, "ATTENTION!: You need to unlock Forms"));
    // Still the one search made by the cancelled save: the lock stops both keys before a browser
    // is looked for.
    EXPECT_EQ(shell.browsers.asked.size(), 1);
}

TEST(BrowserCommands, FillWithoutFormsRefusesAndARecognisedPageIsFilled) {
    BrowserShell empty;
    CMainWindow& e = empty.begin();
    empty.open(loginPage());
    e.onHotKey(HotKeyFillId);
    EXPECT_EQ(empty.reporter.lines(), QStringList({"ATTENTION!: Forms list is empty"}));

    BrowserShell shell({"bank"});
    FormRecord login;
    login.name = "Login";
    // The same address as the open page, which is how this form and not "bank" is found without
    // asking.
    login.url = "http://127.0.0.1/login";
    login.fillAction = FillActionFill;
    login.fields = {{"text", "user", "alice", {}, -1, "user"}, {"password", "pass", "pw", {}, -1, "pass"}};
    shell.storage.storedForms.appendForm(login);
    CMainWindow& w = shell.begin();
    const TestDocumentPtr page = loginPage()->copy(true);
    shell.open(page);
    w.onHotKey(HotKeyFillSubmitId); // "Fill form" fills without submitting, whatever the key
    EXPECT_TRUE(page->events().contains("user.value=alice"));
    EXPECT_TRUE(page->events().contains("pass.value=pw"));
    EXPECT_FALSE(page->events().contains("go.click"));
    EXPECT_TRUE(shell.dialogs.asked.isEmpty());

    // The form's own fill action decides about submitting, so changing it makes the plain fill key
    // submit as well.
    shell.forms.fillAction(1) = FillActionFillSubmit;
    page->clearLog();
    w.onHotKey(HotKeyFillId);
    // The last two events are the pause of 1000 ms and then the click, so the page has time
    // between filling and submitting.
    EXPECT_EQ(page->events().mid(page->events().size() - 2), QStringList({"wait 1000", "go.click"}));
}

TEST(BrowserCommands, AnUnrecognisedPageAsksWhichFormAndTheEditorOnShowIsForced) {
    BrowserShell shell({"a", "b"});
    CMainWindow& w = shell.begin();
    // Both forms fill the same field with different text, so the value written shows which form
    // was used.
    shell.forms.fields(1) = {{"text", "user", "from b", {}, -1, "user"}};
    shell.forms.fields(0) = {{"text", "user", "from a", {}, -1, "user"}};
    const TestDocumentPtr page = loginPage()->copy(true);
    shell.open(page, "Login", "http://x/b");
    // http://x/b is form b's page: with b's editor on show the key uses b without asking.
    shell.click(EditorPage(1));
    w.onHotKey(HotKeyFillId);
    EXPECT_TRUE(page->events().contains("user.value=from b"));
    EXPECT_TRUE(shell.dialogs.asked.isEmpty());

    // A page no form names: the dialog lists all forms and the chosen name decides.
    shell.open(page, "Elsewhere", "http://elsewhere/");
    page->clearLog();
    FormDialogs::Answer choice;
    // The name picked from the list of all forms; it leads to form a although the editor of b is
    // still on show.
    choice.allFormsChoice = "a";
    shell.dialogs.answers.append(choice);
    w.onHotKey(HotKeyFillId);
    ASSERT_EQ(shell.dialogs.asked.size(), 1);
    EXPECT_FALSE(shell.dialogs.asked.first().naming);
    EXPECT_TRUE(shell.dialogs.asked.first().allFormsList);
    EXPECT_TRUE(page->events().contains("user.value=from a"));
}

TEST(BrowserCommands, ASecondCommandWhileOneWaitsIsRefused) {
    BrowserShell shell;
    FormRecord login;
    login.name = "Login";
    login.url = "http://127.0.0.1/login";
    // Only a fill that submits has the delay in which the hook below can act.
    login.fillAction = FillActionFillSubmit;
    login.fields = {{"text", "user", "alice", {}, -1, "user"}};
    shell.storage.storedForms.appendForm(login);
    CMainWindow& w = shell.begin();
    const TestDocumentPtr page = loginPage()->copy(true);
    shell.open(page);
    // The form's editor page is on show, so that deleting it would otherwise go ahead; the fill
    // still recognises the page by its address.
    shell.settings.useCurrentForm = false;
    shell.click(EditorPage(0));
    int fillsDuringWait = 0;
    shell.waiter.during = [&] {
        // The pause is already logged when the hook runs, so the difference counts only what the
        // nested commands do to the page.
        const qsizetype before = page->events().size();
        w.onHotKey(HotKeyFillId);             // refused: nothing more happens to the page
        w.runCommand(CmdDeleteWithoutAsking); // refused too: the form stays
        fillsDuringWait += int(page->events().size() - before);
    };
    w.onHotKey(HotKeyFillId);
    EXPECT_EQ(fillsDuringWait, 0);
    EXPECT_EQ(shell.forms.count(), 1);
    EXPECT_EQ(w.currentPage(), EditorPage(0));
    // Both refusals are silent. The form is still there, and the first command finishes its submit
    // and is no longer busy.
    EXPECT_TRUE(shell.reporter.lines().isEmpty()) << shell.reporter.lines().join('\n').toStdString();
    EXPECT_TRUE(page->events().contains("go.click"));
    EXPECT_FALSE(shell.commands->busy());
}

TEST(BrowserCommands, HotKeysAreRefusedWhileABatchSubmitRuns) {
    BrowserShell shell({"Login"});
    CMainWindow& w = shell.begin();
    shell.open(loginPage());
    auto* batch = w.findChild<MainWindowFormsList*>();
    ASSERT_NE(batch, nullptr);
    // Between two forms of the batch: no browser command of the program's own runs.
    batch->setSubmitRunning(true);
    // A page is open and the forms are unlocked, so the running batch is the only reason left for
    // these keys to do nothing.
    for (int key : {HotKeySaveId, HotKeyFillId, HotKeyFillSubmitId})
        w.onHotKey(key);
    EXPECT_TRUE(shell.browsers.asked.isEmpty()) << "no key looked for a browser";
    EXPECT_TRUE(shell.dialogs.asked.isEmpty());
    EXPECT_TRUE(shell.reporter.lines().isEmpty());

    batch->setSubmitRunning(false);
    w.onHotKey(HotKeySaveId);
    EXPECT_EQ(shell.browsers.asked.size(), 1) << "the keys work again once the batch has ended";
}
