/*
 * Turns a stored hot key into the text that desktops use for bindings. Both formatters split the
 * value the same way: the high word goes through the key-name lookup, and the low bits are tested
 * against one shared modifier table. A key without a name ends either formatter with an empty
 * string, so modifiers never come out alone. Nothing here keeps state.
 */
#include "HotKeyTriggers.h"

#include <QStringList>

namespace {

struct Modifier {
    quint32 flag;
    const char* portal;
    const char* gnome;
};
// The table order is the output order, whatever the flag values: flags 15 give CTRL, ALT, SHIFT,
// LOGO. Both formats read the same rows, so a new modifier needs both spellings.
constexpr Modifier kModifiers[] = {
    {2, "CTRL", "<Control>"},
    {4, "ALT", "<Alt>"},
    {1, "SHIFT", "<Shift>"},
    {8, "LOGO", "<Super>"},
};

} // namespace

// Tries the contiguous ranges first and then single codes. The ranges do not overlap, so their
// order does not matter. A code found in neither gives an empty string, which callers take as "no
// name".
QString XkbKeyNameForVirtualKey(quint32 vk) {
    // The bindings name the unshifted symbol of the key, as the X11 grab does.
    if (vk >= 0x41 && vk <= 0x5A)
        return QString(QChar(char16_t(u'a' + (vk - 0x41))));
    if (vk >= 0x30 && vk <= 0x39)
        return QString(QChar(char16_t(u'0' + (vk - 0x30))));
    if (vk >= 0x60 && vk <= 0x69)
        return QStringLiteral("KP_%1").arg(vk - 0x60);
    // Function keys count from 1, hence the + 1: 0x74 - 0x70 + 1 gives F5, and the last code,
    // 0x87, gives F24.
    if (vk >= 0x70 && vk <= 0x87)
        return QStringLiteral("F%1").arg(vk - 0x70 + 1);
    switch (vk) {
    case 0x08:
        return QStringLiteral("BackSpace");
    case 0x09:
        return QStringLiteral("Tab");
    case 0x0D:
        return QStringLiteral("Return");
    case 0x13:
        return QStringLiteral("Pause");
    case 0x1B:
        return QStringLiteral("Escape");
    case 0x20:
        return QStringLiteral("space");
    case 0x21:
        return QStringLiteral("Prior");
    case 0x22:
        return QStringLiteral("Next");
    case 0x23:
        return QStringLiteral("End");
    case 0x24:
        return QStringLiteral("Home");
    case 0x25:
        return QStringLiteral("Left");
    case 0x26:
        return QStringLiteral("Up");
    case 0x27:
        return QStringLiteral("Right");
    case 0x28:
        return QStringLiteral("Down");
    case 0x2C:
        return QStringLiteral("Print");
    case 0x2D:
        return QStringLiteral("Insert");
    case 0x2E:
        return QStringLiteral("Delete");
    case 0x6A:
        return QStringLiteral("KP_Multiply");
    case 0x6B:
        return QStringLiteral("KP_Add");
    case 0x6D:
        return QStringLiteral("KP_Subtract");
    case 0x6E:
        return QStringLiteral("KP_Decimal");
    case 0x6F:
        return QStringLiteral("KP_Divide");
    case 0xBA:
        return QStringLiteral("semicolon");
    case 0xBB:
        return QStringLiteral("equal");
    case 0xBC:
        return QStringLiteral("comma");
    case 0xBD:
        return QStringLiteral("minus");
    case 0xBE:
        return QStringLiteral("period");
    case 0xBF:
        return QStringLiteral("slash");
    case 0xC0:
        return QStringLiteral("grave");
    case 0xDB:
        return QStringLiteral("bracketleft");
    case 0xDC:
        return QStringLiteral("backslash");
    case 0xDD:
        return QStringLiteral("bracketright");
    case 0xDE:
        return QStringLiteral("apostrophe");
    default:
        return {};
    }
}

// For 0x00460006 the high word 0x46 gives "f" and the low bits 2 and 4 give CTRL and ALT, so the
// result is "CTRL+ALT+f". Joining a list keeps a key without modifiers free of a leading plus.
QString PortalTrigger(quint32 stored) {
    const QString key = XkbKeyNameForVirtualKey(stored >> 16);
    if (key.isEmpty())
        return {};
    QStringList parts;
    for (const Modifier& modifier : kModifiers)
        if (stored & modifier.flag)
            parts << QString::fromLatin1(modifier.portal);
    parts << key;
    return parts.join(QLatin1Char('+'));
}

// Here the modifiers carry their own brackets and need no separator: 0x00460006 becomes
// "<Control><Alt>f".
QString GnomeAccelerator(quint32 stored) {
    const QString key = XkbKeyNameForVirtualKey(stored >> 16);
    if (key.isEmpty())
        return {};
    QString accelerator;
    for (const Modifier& modifier : kModifiers)
        if (stored & modifier.flag)
            accelerator += QString::fromLatin1(modifier.gnome);
    return accelerator + key;
}
