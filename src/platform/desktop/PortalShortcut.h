#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// One shortcut as the global shortcuts portal passes them (D-Bus a(sa{sv})): its id and its
// properties ("description", "preferred_trigger" going out; "trigger_description" coming back).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(PortalShortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

// Makes the list type known to Qt D-Bus, and the types the portal's signals carry; call before the
// first call or connection that uses them.
void RegisterPortalShortcutTypes();

// The shortcuts of a reply's value: a QDBusArgument holding a(sa{sv}) as received, or a list.
QList<PortalShortcut> PortalShortcutsFrom(const QVariant& value);
