// What the settings page says about the hot keys under each way a session takes them.
#include "AppSettings.h"
#include "CWindowProxySettings.h"
#include "GlobalHotKeys.h"
#include "HotKeyEdit.h"
#include "HotKeysForSession.h"
#include "PrivateSessionBus.h"
#include "ScriptedReporter.h"
#include "SettingsHost.h"
#include "TempFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The numbers are the ids by which the page finds its key fields and notes. The names are what the
// tests use to tell the fake portal which key to assign.
const HotKeyActions kActions = {{162, QStringLiteral("save-form"), QStringLiteral("Save web form")},
                                {164, QStringLiteral("fill-form"), QStringLiteral("Fill web form")},
                                {166, QStringLiteral("fill-and-submit"), QStringLiteral("Fill and submit")}};

// The main window's part, with the session's own hot keys behind reregisterHotKey.
class Host : public SettingsHost {
public:
    // Not owned, and null until Page::registerKeys() sets it. reregisterHotKey() uses it
    // unchecked, so a test that applies a new key has to call registerKeys() first.
    GlobalHotKeys* hotKeys = nullptr;
    bool formsLocked() const override { return false; }
    void requestToggleLock() override {}
    void DiscardLockedForms() override {}
    void MakeEncryptionSecrets(const QByteArray&) override {}
    void setNotEncrypted() override {}
    bool saveSettingsAndForms() override { return true; }
    // The old registration under this id is dropped before the new key is tried, so a failed
    // attempt does not bring the old key back.
    HotKeyRegistration reregisterHotKey(quint32 stored, int id) override {
        hotKeys->unregisterHotKey(id);
        return hotKeys->registerStoredHotKey(stored, id);
    }
};

// Holds just these two variables, so the desktop the tests run on cannot decide the outcome.
QProcessEnvironment session(const char* type, const char* desktop) {
    QProcessEnvironment environment;
    environment.insert("XDG_SESSION_TYPE", type);
    environment.insert("XDG_CURRENT_DESKTOP", desktop);
    return environment;
}

struct Page {
    // Zero stands for no stored key, as for the third command here. The default for saving,
    // 0x00570006, is the key that the GNOME test reads back as <Control><Alt>w.
    explicit Page(quint32 save = 0x00570006, quint32 fill = 0x00460006, quint32 submit = 0) {
        settings.hotKeySave = save;
        settings.hotKeyFill = fill;
        settings.hotKeyFillSubmit = submit;
        page = std::make_unique<CWindowProxySettings>(settings, host, reporter);
    }
    // As the main window does at start-up.
    void registerKeys(HotKeysForSession& session) {
        // The host has to know the hot keys before the page can ask it to register one again.
        host.hotKeys = session.hotKeys();
        const std::pair<quint32, int> keys[] = {
            {settings.hotKeySave, 162}, {settings.hotKeyFill, 164}, {settings.hotKeyFillSubmit, 166}};
        // The page gets each registration's result first and the session after that.
        for (const auto& [stored, id] : keys)
            page->showHotKeyResult(id, session.hotKeys()->registerStoredHotKey(stored, id));
        page->setHotKeysForSession(&session);
    }
    // A hidden note reads as an empty string, so a test can compare text and visibility in one
    // step. The page must be shown first, because a child of a hidden window is never visible.
    QString note(int id) const { return page->hotKeyNote(id)->isVisible() ? page->hotKeyNote(id)->text() : QString(); }

    // These three are declared before page, so they are destroyed after the page that was built on
    // them.
    AppSettings settings;
    Host host;
    ScriptedReporter reporter;
    std::unique_ptr<CWindowProxySettings> page;
};

// Handles events between checks, so queued signals and replies can arrive. It returns false after
// 30 seconds, and the caller reports the failure.
bool waitFor(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(30000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Presses the button the way assistive software does. An ASSERT in here leaves only this helper,
// not the calling test.
void press(QPushButton* button) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_TRUE(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

TEST(HotKeysOfTheSessionPage, UnderX11NothingIsAddedAndOtherWaylandDesktopsAreToldTheCommands) {
    const struct {
        const char* type;
        const char* desktop;
        bool note;
    } cases[] = {{"x11", "GNOME", false}, {"wayland", "sway", true}};
    for (const auto& c : cases) {
        Page page;
        page.page->show();
        // No connection is registered under that name, so this one is disconnected; neither row
        // needs a bus.
        HotKeysForSession hotKeys(kActions, session(c.type, c.desktop), QDBusConnection(QStringLiteral("no bus")));
        page.page->setHotKeysForSession(&hotKeys);
        EXPECT_EQ(page.page->hotKeyDesktopNote()->isVisible(), c.note) << c.type;
        if (c.note) {
            // The commands are shown with the full path of the running program, here the test
            // program itself.
            EXPECT_TRUE(page.page->hotKeyDesktopNote()->text().contains(QCoreApplication::applicationFilePath() +
                                                                        " --save-form"));
        }
        EXPECT_FALSE(page.page->gnomeShortcutsButton()->isVisible());
        EXPECT_FALSE(page.page->gnomeShortcutsResult()->isVisible());
    }
}

TEST(HotKeysOfTheSessionPage, UnderThePortalEachKeyShowsWhatTheDesktopAssigned) {
    PrivateSessionBus bus;
    QString error;
    ASSERT_TRUE(bus.start(&error)) << error.toStdString();
    ASSERT_TRUE(bus.startFakePortal(&error)) << error.toStdString();
    // The triggers are set before the keys are registered, so the portal already has its answers
    // when asked: a key for save-form and an empty one for fill-form.
    bus.control("SetTrigger", {QStringLiteral("save-form"), QStringLiteral("Ctrl+Alt+W")});
    bus.control("SetTrigger", {QStringLiteral("fill-form"), QString()});

    // Declared after bus and so destroyed before it, as the bus closes its connection when it
    // goes.
    HotKeysForSession portal(kActions, session("wayland", "KDE"), bus.connection());
    ASSERT_EQ(portal.desktop(), HotKeyDesktop::Portal);
    Page page;
    page.page->show();
    page.registerKeys(portal);
    // Read before the test waits on the event loop, while the desktop's answer is still
    // outstanding.
    EXPECT_EQ(page.note(162), "Waiting for the desktop to assign it.");
    EXPECT_TRUE(page.page->hotKeyDesktopNote()->isVisible());
    EXPECT_TRUE(page.page->hotKeyDesktopNote()->text().contains("global shortcuts service"));
    EXPECT_FALSE(page.page->gnomeShortcutsButton()->isVisible());

    ASSERT_TRUE(waitFor([&] { return page.note(162) == "The desktop assigned Ctrl+Alt+W."; }))
        << page.note(162).toStdString();
    EXPECT_EQ(page.note(164), "The desktop assigned no key: set one in its keyboard settings.");
    EXPECT_EQ(page.note(166), ""); // no key stored: nothing asked
    EXPECT_EQ(page.page->hotKeyControl(162)->accessibleDescription(), "The desktop assigned Ctrl+Alt+W.");

    // Apply with a new key for the third command asks the desktop again and shows its answer.
    bus.control("SetTrigger", {QStringLiteral("fill-and-submit"), QStringLiteral("Shift+F5")});
    // The key field needs the focus to record the key press that follows.
    page.page->hotKeyControl(166)->setFocus();
    QTest::keyClick(page.page->hotKeyControl(166), Qt::Key_F5, Qt::ShiftModifier);
    page.page->applyButton()->click();
    EXPECT_TRUE(waitFor([&] { return page.note(166) == "The desktop assigned Shift+F5."; }))
        << page.note(166).toStdString();
    // Shift+F5 as the page stores it. The third key started as 0, so this also shows that Apply
    // wrote to the settings.
    EXPECT_EQ(page.settings.hotKeyFillSubmit, 0x00740001u);
}

TEST(HotKeysOfTheSessionPage, OnGnomeWaylandItOffersGnomeShortcutsAndSaysWhatCameOfIt) {
    // XDG_CURRENT_DESKTOP is a list separated by colons, and GNOME has to be recognised as its
    // second entry too.
    HotKeysForSession gnome(kActions, session("wayland", "ubuntu:GNOME"), QDBusConnection(QStringLiteral("no bus")));
    ASSERT_EQ(gnome.desktop(), HotKeyDesktop::GnomeWayland);
    Page page;
    page.page->show();
    page.page->setHotKeysForSession(&gnome);

    QPushButton* add = page.page->gnomeShortcutsButton();
    ASSERT_TRUE(add->isVisible());
    EXPECT_TRUE(page.page->hotKeyDesktopNote()->text().contains("custom shortcuts"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(add);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Add to GNOME shortcuts");
    EXPECT_EQ(accessible->text(QAccessible::Description), page.page->hotKeyDesktopNote()->text());
    EXPECT_FALSE(page.page->gnomeShortcutsResult()->isVisible());

    // Pressed by its accessibility action; reached from the keyboard by its mnemonic and by Tab.
    EXPECT_EQ(QKeySequence::mnemonic(add->text()), QKeySequence(Qt::ALT | Qt::Key_G));
    // Follows the focus chain from the last key field, passing over widgets that Tab would skip,
    // to find the next stop. The chain is a ring, so the walk comes round to the field itself at
    // the latest.
    QWidget* next = page.page->hotKeyControl(166)->nextInFocusChain();
    while (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible())
        next = next->nextInFocusChain();
    EXPECT_EQ(next, add);
    press(add); // a click a moment later, as a pressed button shows it
    ASSERT_TRUE(waitFor([&] { return page.page->gnomeShortcutsResult()->isVisible(); }));
    EXPECT_TRUE(page.page->gnomeShortcutsResult()->text().startsWith("Done:"))
        << page.page->gnomeShortcutsResult()->text().toStdString();
    // Reads the value back with the gsettings tool in a process of its own, which shows that it
    // was really stored and not just reported. The tool inherits the test program's keyfile
    // backend and configuration folder.
    QProcess get;
    get.start("gsettings", {"get",
                            "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:/org/gnome/"
                            "settings-daemon/plugins/media-keys/custom-keybindings/bramblequill-save-form/",
                            "binding"});
    ASSERT_TRUE(get.waitForFinished(30000));
    EXPECT_EQ(get.readAllStandardOutput().trimmed(), "'<Control><Alt>w'");

    TempFolder empty;
    // Kept so that it can be put back at the end of the test.
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    // With both variables pointing to an empty folder, gsettings finds no schemas and fails, which
    // brings out the error text.
    qputenv("GSETTINGS_SCHEMA_DIR", empty.path().toUtf8());
    qputenv("XDG_DATA_DIRS", empty.path().toUtf8());
    add->setFocus();
    // keyClick() sends press and release at once, so the click is handled before it returns and
    // the result is read without a wait.
    QTest::keyClick(add, Qt::Key_Space);
    EXPECT_TRUE(page.page->gnomeShortcutsResult()->text().startsWith("The commands were not added: gsettings:"))
        << page.page->gnomeShortcutsResult()->text().toStdString();
    // The environment belongs to the whole process, so later tests would fail to find the schemas
    // without this.
    qputenv("GSETTINGS_SCHEMA_DIR", BQ_GNOME_SCHEMAS);
    if (dataDirs.isEmpty())
        qunsetenv("XDG_DATA_DIRS");
    else
        qputenv("XDG_DATA_DIRS", dataDirs);
}

} // namespace
