/*
 * Translates shortcuts between the program's struct and their D-Bus form. The stream operators
 * define the wire layout, registration makes them known to Qt D-Bus, and the reader accepts either
 * form of a list.
 */
#include "PortalShortcut.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// Must read the fields in the order the writing operator puts them: id, then properties.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

void RegisterPortalShortcutTypes() {
    // The static initialiser runs once per process, so every user of these types may call this
    // freely.
    static const bool registered = [] {
        // The slots for the portal's signals name these types: Qt D-Bus finds them by name only
        // once they are registered.
        qRegisterMetaType<QDBusObjectPath>();
        qRegisterMetaType<QDBusMessage>();
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    Q_UNUSED(registered);
}

QList<PortalShortcut> PortalShortcutsFrom(const QVariant& value) {
    if (value.canConvert<QList<PortalShortcut>>() && value.metaType() == QMetaType::fromType<QList<PortalShortcut>>())
        return value.value<QList<PortalShortcut>>();
    QList<PortalShortcut> shortcuts;
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return shortcuts;
    const QDBusArgument argument = value.value<QDBusArgument>();
    // The signature is checked before reading, since extraction expects exactly this layout. Any
    // other value gives an empty list, which callers cannot tell from a reply without shortcuts.
    if (argument.currentSignature() != QLatin1String("a(sa{sv})"))
        return shortcuts;
    argument >> shortcuts;
    return shortcuts;
}
