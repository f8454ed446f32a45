/*
 * Translates a stored hot key into X11 terms, the key code into a keysym and the flags into a
 * modifier mask. Both functions are plain lookups without state. A key code outside the tables
 * gives 0, and flag bits beyond the lowest four are ignored.
 */
#include "HotKeyMap.h"

#include <X11/keysym.h>
#include <xcb/xproto.h>

quint32 KeySymForVirtualKey(quint32 vk) {
    // The ranges work by offset, as the keysyms run in the same order: 0x46 is 5 past 0x41 and
    // gives XK_f.
    if (vk >= 0x41 && vk <= 0x5A) // A..Z: the grab is on the key, the lower-case symbol names it
        return XK_a + (vk - 0x41);
    if (vk >= 0x30 && vk <= 0x39)
        return XK_0 + (vk - 0x30);
    if (vk >= 0x60 && vk <= 0x69)
        return XK_KP_0 + (vk - 0x60);
    // Covers F1 to F24: 0x73 gives XK_F4.
    if (vk >= 0x70 && vk <= 0x87)
        return XK_F1 + (vk - 0x70);
    switch (vk) {
    case 0x08:
        return XK_BackSpace;
    case 0x09:
        return XK_Tab;
    case 0x0D:
        return XK_Return;
    case 0x13:
        return XK_Pause;
    case 0x1B:
        return XK_Escape;
    case 0x20:
        return XK_space;
    case 0x21:
        return XK_Prior;
    case 0x22:
        return XK_Next;
    case 0x23:
        return XK_End;
    case 0x24:
        return XK_Home;
    case 0x25:
        return XK_Left;
    case 0x26:
        return XK_Up;
    case 0x27:
        return XK_Right;
    case 0x28:
        return XK_Down;
    case 0x2C:
        return XK_Print;
    case 0x2D:
        return XK_Insert;
    case 0x2E:
        return XK_Delete;
    case 0x6A:
        return XK_KP_Multiply;
    case 0x6B:
        return XK_KP_Add;
    case 0x6D:
        return XK_KP_Subtract;
    case 0x6E:
        return XK_KP_Decimal;
    case 0x6F:
        return XK_KP_Divide;
    // From here on the codes map to the unshifted punctuation of a US keyboard.
    case 0xBA:
        return XK_semicolon;
    case 0xBB:
        return XK_equal;
    case 0xBC:
        return XK_comma;
    case 0xBD:
        return XK_minus;
    case 0xBE:
        return XK_period;
    case 0xBF:
        return XK_slash;
    case 0xC0:
        return XK_grave;
    case 0xDB:
        return XK_bracketleft;
    case 0xDC:
        return XK_backslash;
    case 0xDD:
        return XK_bracketright;
    case 0xDE:
        return XK_apostrophe;
    default:
        // 0 is X11's NoSymbol, so it cannot be mistaken for a real key.
        return 0;
    }
}

quint16 X11ModifiersForHotKeyFlags(quint32 flags) {
    // The flags cannot be passed through as they are, because X11 numbers its bits differently:
    // flags 6 become Control (4) plus Mod1 (8), so 12.
    quint16 mods = 0;
    if (flags & 1)
        mods |= XCB_MOD_MASK_SHIFT;
    if (flags & 2)
        mods |= XCB_MOD_MASK_CONTROL;
    if (flags & 4)
        mods |= XCB_MOD_MASK_1;
    if (flags & 8)
        mods |= XCB_MOD_MASK_4;
    return mods;
}
