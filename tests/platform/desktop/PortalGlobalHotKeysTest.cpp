// The portal backend of the hot keys against the fake portal on a private session bus.
#include "PortalGlobalHotKeys.h"

#include "HotKeysForSession.h"
#include "PrivateSessionBus.h"
#include "SessionKind.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The portal knows a shortcut by its text name, the program by its number. The tests send names to
// the fake portal and expect numbers back.
const HotKeyActions kActions = {{162, QStringLiteral("save-form"), QStringLiteral("Save web form")},
                                {164, QStringLiteral("fill-form"), QStringLiteral("Fill web form")},
                                {166, QStringLiteral("fill-and-submit"), QStringLiteral("Fill and submit")}};
constexpr quint32 kCtrlAltW = 0x00570006;
constexpr quint32 kCtrlAltF = 0x00460006;
// Virtual key 0x74 is F5 and flag 1 is Shift, so the portal should be asked for SHIFT+F5.
constexpr quint32 kShiftF5 = 0x00740001;

// Runs the event loop while polling, since D-Bus replies and signals reach the objects under test
// only through it. The short sleep keeps the loop from spinning, as processEvents returns at once
// when nothing is pending. The condition is tested before the deadline, so one that already holds
// succeeds at once.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 30000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

// Each test gets a private bus with a fake portal on it, so no real desktop is asked and the
// settings of one test's fake do not reach the next.
class PortalHotKeys : public ::testing::Test {
protected:
    // The bus must run before the portal can join it. A failed ASSERT here makes gtest skip the
    // test body.
    void SetUp() override {
        QString error;
        ASSERT_TRUE(bus.start(&error)) << error.toStdString();
        ASSERT_TRUE(bus.startFakePortal(&error)) << error.toStdString();
    }
    // Calls a control method of the fake portal and returns its first result, or an invalid
    // QVariant when the method returns nothing, as the setters' callers may ignore.
    QVariant fake(const QString& method, const QVariantList& arguments = {}) {
        const QDBusMessage reply = bus.control(method, arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        const QVariant value = reply.arguments().value(0);
        // QtDBus delivers a map as a still packed QDBusArgument; without the cast, toMap() in the
        // tests would give an empty map.
        if (value.metaType() == QMetaType::fromType<QDBusArgument>())
            return qdbus_cast<QVariantMap>(value); // the maps of what was asked
        return value;
    }
    // Waits until the portal has answered every binding asked so far.
    bool waitSettled(PortalGlobalHotKeys& keys) {
        // Failed ends the wait too, so a refused binding shows up at once and not after the full
        // timeout. Callers must still check which of the two states was reached.
        return waitFor([&] {
            return keys.state() == PortalGlobalHotKeys::State::Bound ||
                   keys.state() == PortalGlobalHotKeys::State::Failed;
        });
    }

    PrivateSessionBus bus;
};

TEST_F(PortalHotKeys, BindsTheStoredKeysInOneGoAndReportsWhatTheDesktopAssigned) {
    // Makes the desktop assign another trigger than the one asked for, so the test can tell the
    // assigned trigger from the requested one.
    fake("SetTrigger", {QStringLiteral("fill-form"), QStringLiteral("Ctrl+Alt+Shift+F")});
    PortalGlobalHotKeys keys(kActions, bus.connection());
    EXPECT_EQ(keys.registerStoredHotKey(kCtrlAltW, 162), HotKeyRegistration::Registered);
    EXPECT_EQ(keys.registerStoredHotKey(kCtrlAltF, 164), HotKeyRegistration::Registered);
    EXPECT_EQ(keys.registerStoredHotKey(0, 166), HotKeyRegistration::NoKey);
    // Action 999 is not in kActions, so there is no name under which to ask the portal for it.
    EXPECT_EQ(keys.registerStoredHotKey(kCtrlAltF, 999), HotKeyRegistration::Unavailable);
    ASSERT_TRUE(waitSettled(keys));

    ASSERT_EQ(keys.state(), PortalGlobalHotKeys::State::Bound) << keys.failure().toStdString();
    // Two keys were registered but one request was sent: registrations made before the event loop
    // runs are gathered into a single binding.
    EXPECT_EQ(fake("BindCount").toUInt(), 1u);
    const QVariantMap triggers = fake("LastBindTriggers").toMap();
    // Only the two usable keys are asked for, and with the stored triggers; what the desktop made
    // of them is checked below.
    EXPECT_EQ(triggers, (QVariantMap{{"save-form", "CTRL+ALT+w"}, {"fill-form", "CTRL+ALT+f"}}));
    EXPECT_EQ(fake("LastBindDescriptions").toMap().value("save-form").toString(), "Save web form");
    EXPECT_EQ(keys.assignedTrigger(162), "CTRL+ALT+w");
    EXPECT_EQ(keys.assignedTrigger(164), "Ctrl+Alt+Shift+F");
    EXPECT_TRUE(keys.isRegistered(164));
    EXPECT_FALSE(keys.isRegistered(166));

    // Apply registers every key again: unchanged keys keep the session; a new key binds all three
    // in a new session, once, and ends the old one.
    const QString first = keys.sessionHandle();
    keys.unregisterHotKey(162);
    keys.registerStoredHotKey(kCtrlAltW, 162);
    keys.registerStoredHotKey(kShiftF5, 166);
    // The state alone would not do: the first session's Bound could still be showing. The changed
    // handle proves that the new session is meant.
    ASSERT_TRUE(
        waitFor([&] { return keys.state() == PortalGlobalHotKeys::State::Bound && keys.sessionHandle() != first; }));
    EXPECT_EQ(fake("BindCount").toUInt(), 2u);
    EXPECT_EQ(fake("LastBindTriggers").toMap().value("fill-and-submit").toString(), "SHIFT+F5");
    EXPECT_EQ(fake("LastBindSession").toString(), keys.sessionHandle());
    // The old session's end reaches the portal on its own time, so it is polled for and not
    // checked once.
    EXPECT_TRUE(waitFor([&] { return fake("ClosedSessions").toStringList() == QStringList{first}; }));
}

TEST_F(PortalHotKeys, OnlySignalsOfItsOwnSessionCount) {
    PortalGlobalHotKeys keys(kActions, bus.connection());
    keys.registerStoredHotKey(kCtrlAltW, 162);
    keys.registerStoredHotKey(kCtrlAltF, 164);
    ASSERT_TRUE(waitSettled(keys));
    ASSERT_EQ(keys.state(), PortalGlobalHotKeys::State::Bound);
    // Starts recording once the session is bound, so the count covers just the signals emitted
    // below.
    QSignalSpy activated(&keys, &GlobalHotKeys::activated);

    const QString other = QStringLiteral("/org/freedesktop/portal/desktop/session/1_999/someone_else");
    fake("EmitActivated", {other, QStringLiteral("save-form")});
    fake("EmitActivated", {keys.sessionHandle(), QStringLiteral("fill-and-submit")}); // not bound by us
    fake("EmitActivated", {keys.sessionHandle(), QStringLiteral("fill-form")});
    // The portal's signals arrive in order, so by the time ours is seen the others were too.
    ASSERT_TRUE(waitFor([&] { return activated.count() >= 1; }));
    // One more pass over the event loop gives a surplus activation the chance to show before the
    // count is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 164);

    // A trigger changed in the desktop's settings is followed, for our session only.
    fake("EmitShortcutsChanged", {keys.sessionHandle(), QStringLiteral("save-form"), QStringLiteral("Meta+W")});
    fake("EmitShortcutsChanged", {other, QStringLiteral("save-form"), QStringLiteral("Hyper+X")});
    // Acts as a marker: it is sent after both changes, so once this activation arrives, the
    // changes have been handled as well.
    fake("EmitActivated", {keys.sessionHandle(), QStringLiteral("save-form")});
    ASSERT_TRUE(waitFor([&] { return activated.count() == 2; }));
    EXPECT_EQ(keys.assignedTrigger(162), "Meta+W");
}

TEST_F(PortalHotKeys, ACancelledBindingIsReportedAndApplyAsksAgain) {
    // A response other than 0 means that no shortcuts were granted; 1 is the portal's code for a
    // request the user cancelled.
    fake("SetBindResponse", {1u});
    PortalGlobalHotKeys keys(kActions, bus.connection());
    keys.registerStoredHotKey(kCtrlAltW, 162);
    ASSERT_TRUE(waitSettled(keys));
    EXPECT_EQ(keys.state(), PortalGlobalHotKeys::State::Failed);
    EXPECT_TRUE(keys.failure().contains("cancelled")) << keys.failure().toStdString();
    EXPECT_TRUE(keys.assignedTrigger(162).isEmpty());

    fake("SetBindResponse", {0u});
    // Unregistering and registering the same key is what Apply does. After a failure this must
    // lead to a new request, although the key itself has not changed.
    keys.unregisterHotKey(162);
    keys.registerStoredHotKey(kCtrlAltW, 162);
    // waitSettled would not do here, as the Failed state left from the first attempt could end the
    // wait at once.
    ASSERT_TRUE(waitFor([&] { return keys.state() == PortalGlobalHotKeys::State::Bound; }));
    EXPECT_EQ(keys.assignedTrigger(162), "CTRL+ALT+w");
}

TEST_F(PortalHotKeys, ABindingAnswerWithoutTheShortcutsIsCompletedByListingThem) {
    fake("SetBindWithoutShortcuts", {true});
    // The assigned trigger differs from the requested CTRL+ALT+w, so the value expected at the end
    // can come only from the portal's list, not from echoing the request.
    fake("SetTrigger", {QStringLiteral("save-form"), QStringLiteral("Super+W")});
    PortalGlobalHotKeys keys(kActions, bus.connection());
    keys.registerStoredHotKey(kCtrlAltW, 162);
    ASSERT_TRUE(waitSettled(keys));
    EXPECT_EQ(keys.state(), PortalGlobalHotKeys::State::Bound);
    EXPECT_EQ(keys.assignedTrigger(162), "Super+W");
}

// Version 0 stands for a portal without global shortcuts. An X11 or unknown session takes X11 even
// when a portal is there; on Wayland the portal comes before the desktop's name. That name is a
// colon-separated list compared entry by entry without regard to case: ubuntu:GNOME counts as
// GNOME, GNOME-Flashback:Unity does not.
TEST(HotKeyDesktopChoice, FollowsTheSessionThePortalAndTheDesktop) {
    const struct {
        SessionKind session;
        uint portalVersion;
        const char* currentDesktop;
        HotKeyDesktop expected;
    } cases[] = {
        {SessionKind::X11, 1, "GNOME", HotKeyDesktop::X11},
        {SessionKind::Unknown, 0, "", HotKeyDesktop::X11},
        {SessionKind::Wayland, 1, "KDE", HotKeyDesktop::Portal},
        {SessionKind::Wayland, 2, "GNOME", HotKeyDesktop::Portal},
        {SessionKind::Wayland, 0, "ubuntu:GNOME", HotKeyDesktop::GnomeWayland},
        {SessionKind::Wayland, 0, "gnome", HotKeyDesktop::GnomeWayland},
        {SessionKind::Wayland, 0, "GNOME-Flashback:Unity", HotKeyDesktop::OtherWayland},
        {SessionKind::Wayland, 0, "sway", HotKeyDesktop::OtherWayland},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseHotKeyDesktop(c.session, c.portalVersion, QString::fromLatin1(c.currentDesktop)), c.expected)
            << c.currentDesktop << " " << c.portalVersion;
}

// Here the portal's version comes from a real bus and is not passed in. The desktop is GNOME on
// Wayland in each case, so the presence of the shortcuts interface alone decides between Portal
// and GnomeWayland.
TEST(HotKeyDesktopChoice, TheSessionBusDecidesWhetherThePortalIsUsed) {
    QProcessEnvironment wayland;
    wayland.insert("XDG_SESSION_TYPE", "wayland");
    wayland.insert("XDG_CURRENT_DESKTOP", "GNOME");
    const struct {
        bool portal;
        QStringList portalArguments;
        HotKeyDesktop expected;
    } cases[] = {
        {false, {}, HotKeyDesktop::GnomeWayland},
        {true, {QStringLiteral("--without-global-shortcuts")}, HotKeyDesktop::GnomeWayland},
        {true, {}, HotKeyDesktop::Portal},
    };
    for (const auto& c : cases) {
        // A new bus for each case, so that a portal started for one cannot answer for another.
        PrivateSessionBus bus;
        QString error;
        ASSERT_TRUE(bus.start(&error)) << error.toStdString();
        if (c.portal) {
            ASSERT_TRUE(bus.startFakePortal(&error, c.portalArguments)) << error.toStdString();
        }
        HotKeysForSession session(kActions, wayland, bus.connection());
        EXPECT_EQ(session.desktop(), c.expected) << c.portalArguments.join(' ').toStdString();
        // portal() is set exactly when the portal was chosen, while hotKeys() must give an object
        // in every case, so callers need no special path for desktops without it.
        EXPECT_EQ(session.portal() != nullptr, c.expected == HotKeyDesktop::Portal);
        EXPECT_TRUE(session.hotKeys());
    }
}

} // namespace
