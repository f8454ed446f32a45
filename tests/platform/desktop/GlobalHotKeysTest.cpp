#include "X11GlobalHotKeys.h"
#include "XvfbServer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStandardPaths>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

XvfbServer* server = nullptr;

constexpr quint32 kCtrlAltW = 0x00570006;
constexpr quint32 kCtrlAltF = 0x00460006;

class HotKeys : public ::testing::Test {
protected:
    // Presses a key combination with xdotool and lets the events arrive.
    QList<int> press(X11GlobalHotKeys& keys, const QString& combination) {
        QList<int> ids;
        auto c = QObject::connect(&keys, &GlobalHotKeys::activated, [&](int id) { ids << id; });
        EXPECT_EQ(server->run("xdotool", {"key", combination}), 0);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 400)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QObject::disconnect(c);
        return ids;
    }
};

TEST_F(HotKeys, AGrabbedKeyArrivesWithItsIdWhateverTheLockKeys) {
    X11GlobalHotKeys keys;
    ASSERT_EQ(keys.registerStoredHotKey(kCtrlAltW, 162), HotKeyRegistration::Registered);
    ASSERT_EQ(keys.registerStoredHotKey(kCtrlAltF, 164), HotKeyRegistration::Registered);
    EXPECT_EQ(press(keys, "ctrl+alt+w"), QList<int>{162});
    EXPECT_EQ(press(keys, "ctrl+alt+f"), QList<int>{164});
    EXPECT_TRUE(press(keys, "ctrl+w").isEmpty()); // other modifiers are another key

    // NumLock and CapsLock on: the same keys still arrive.
    ASSERT_EQ(server->run("xdotool", {"key", "Num_Lock", "Caps_Lock"}), 0);
    EXPECT_EQ(press(keys, "ctrl+alt+w"), QList<int>{162});
    ASSERT_EQ(server->run("xdotool", {"key", "Num_Lock", "Caps_Lock"}), 0);

    keys.unregisterHotKey(162);
    EXPECT_FALSE(keys.isRegistered(162));
    EXPECT_TRUE(press(keys, "ctrl+alt+w").isEmpty());
    EXPECT_EQ(press(keys, "ctrl+alt+f"), QList<int>{164});
}

TEST_F(HotKeys, AValueWithoutAKeyRegistersNothing) {
    X11GlobalHotKeys keys;
    EXPECT_EQ(keys.registerStoredHotKey(0x00000006, 166), HotKeyRegistration::NoKey);
    EXPECT_FALSE(keys.isRegistered(166));
}

TEST_F(HotKeys, AKeyAnotherClientHoldsIsRefused) {
    // Another client takes Ctrl+Alt+Z first.
    xcb_connection_t* other = xcb_connect(server->display().toLatin1().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_setup_t* setup = xcb_get_setup(other);
    xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    X11GlobalHotKeys probe;
    ASSERT_EQ(probe.registerStoredHotKey(0x005A0006, 1),
              HotKeyRegistration::Registered); // learn that the key exists...
    probe.unregisterAll();
    // The server serves its clients in no set order: a round trip on the program's own
    // connection makes sure the release is carried out before the other client asks.
    xcb_connection_t* own = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    free(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));
    // ...then grab it on the other connection for every keycode that could carry it.
    for (int code = setup->min_keycode; code <= setup->max_keycode; ++code)
        xcb_grab_key(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, xcb_keycode_t(code), XCB_GRAB_MODE_ASYNC,
                     XCB_GRAB_MODE_ASYNC);
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr)); // round trip

    X11GlobalHotKeys keys;
    EXPECT_EQ(keys.registerStoredHotKey(0x005A0006, 166), HotKeyRegistration::Refused);
    EXPECT_FALSE(keys.isRegistered(166));
    // Release the grabs and wait for the server to have done it: a disconnect alone is carried out
    // whenever the server notices it, which under load can come after the next grab.
    xcb_ungrab_key(other, XCB_GRAB_ANY, root, XCB_MOD_MASK_ANY);
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    xcb_disconnect(other);
    EXPECT_EQ(keys.registerStoredHotKey(0x005A0006, 166), HotKeyRegistration::Registered); // free again
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) {
        fprintf(stderr, "xdotool is missing: install the Debian package xdotool\n");
        return 1;
    }
    XvfbServer xvfb;
    QString error;
    if (!xvfb.start(&error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    server = &xvfb;
    qputenv("DISPLAY", xvfb.display().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
