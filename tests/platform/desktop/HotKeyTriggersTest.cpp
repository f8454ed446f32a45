/*
 * Checks how a stored key is spelled for the portal and for GNOME, and that the key names used
 * there agree with the key symbols of the X11 mapping.
 */
#include "HotKeyTriggers.h"

#include "HotKeyMap.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

// Modifiers come out in a fixed order whatever the flags: 0x0074000F has all four and F5 (0x74).
// Without a nameable key the whole text is empty, never modifiers alone.
TEST(HotKeyTriggers, StoredKeysInThePortalAndGnomeWords) {
    const struct {
        quint32 stored;
        const char* portal;
        const char* gnome;
    } cases[] = {
        {0x00570006, "CTRL+ALT+w", "<Control><Alt>w"},
        {0x0074000F, "CTRL+ALT+SHIFT+LOGO+F5", "<Control><Alt><Shift><Super>F5"},
        {0x000D0002, "CTRL+Return", "<Control>Return"},
        {0x006B0004, "ALT+KP_Add", "<Alt>KP_Add"},
        {0x00310000, "1", "1"},
        {0x00000006, "", ""}, // no key
        {0x00E20006, "", ""}, // a key without a name here
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortalTrigger(c.stored), QString::fromLatin1(c.portal)) << std::hex << c.stored;
        EXPECT_EQ(GnomeAccelerator(c.stored), QString::fromLatin1(c.gnome)) << std::hex << c.stored;
    }
}

TEST(HotKeyTriggers, EveryGrabbableKeyHasTheNameOfItsKeySymbol) {
    for (quint32 vk = 1; vk < 0x100; ++vk) {
        const quint32 keysym = KeySymForVirtualKey(vk);
        const QString name = XkbKeyNameForVirtualKey(vk);
        EXPECT_EQ(name.isEmpty(), keysym == 0) << std::hex << vk;
        if (keysym) {
            // XStringToKeysym gives 0 for an unknown name, so a misspelled one fails here.
            EXPECT_EQ(XStringToKeysym(name.toLatin1().constData()), keysym) << name.toStdString();
        }
    }
}
