/*
 * Checks the two tables that turn a stored hot key into what an X11 key grab needs: a key symbol
 * and a modifier mask.
 */
#include "HotKeyMap.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xproto.h>

TEST(HotKeyMap, VirtualKeysMapToKeySyms) {
    // A keysym of 0 means the virtual key has no counterpart.
    const struct {
        quint32 vk, keysym;
    } cases[] = {
        {0x41, XK_a},     {0x57, XK_w},         {0x5A, XK_z},          {0x30, XK_0},    {0x39, XK_9},
        {0x70, XK_F1},    {0x7B, XK_F12},       {0x60, XK_KP_0},       {0x25, XK_Left}, {0x2E, XK_Delete},
        {0x20, XK_space}, {0xBA, XK_semicolon}, {0xDE, XK_apostrophe}, {0x00, 0},       {0xFF, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeySymForVirtualKey(c.vk), c.keysym) << std::hex << c.vk;
}

TEST(HotKeyMap, ControlFlagsMapToX11Modifiers) {
    EXPECT_EQ(X11ModifiersForHotKeyFlags(0), 0);
    EXPECT_EQ(X11ModifiersForHotKeyFlags(1), XCB_MOD_MASK_SHIFT);
    EXPECT_EQ(X11ModifiersForHotKeyFlags(6), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    // 15 sets all four flags: 1 Shift, 2 Control, 4 Alt (Mod1), 8 Super (Mod4).
    EXPECT_EQ(X11ModifiersForHotKeyFlags(15),
              XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
}
