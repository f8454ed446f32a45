#pragma once

#include "HotKeyAction.h"

#include <QHash>
#include <QProcessEnvironment>
#include <QStringList>
#include <optional>

// One custom shortcut of GNOME's keyboard settings: GNOME runs command when binding is pressed.
struct GnomeShortcut {
    QString entry;   // the last element of its settings path: "bramblequill-save-form"
    QString name;    // shown in GNOME's keyboard settings
    QString command; // a command line, quoted as a shell would take it
    QString binding; // "<Control><Alt>f"; empty for none (the user sets one in GNOME's settings)
};

// Writes custom shortcuts into the user's own GNOME settings (the media-keys plugin's
// custom-keybindings list and one relocatable custom-keybinding entry each), through the gsettings
// program, so that GNOME's keyboard settings show them and the user can change or remove them
// there. Entries already in the list are updated in place, never added twice; the user's other
// entries stay as they are. gsettings is run with an argument list, never through a shell.
class GnomeCustomShortcuts {
public:
    struct Result {
        bool ok = false;
        QString error; // in plain words, when not ok
    };

    explicit GnomeCustomShortcuts(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());

    Result add(const QList<GnomeShortcut>& shortcuts) const;

    // The program's hot-key commands as custom shortcuts: "<program> --<name>" bound to the stored key.
    static QList<GnomeShortcut> forActions(const HotKeyActions& actions, const QHash<int, quint32>& storedKeys,
                                           const QString& program, const QString& displayName);
    static QString entryPath(const QString& entry);
    // program and its arguments as one command line, each quoted only where a shell would need it.
    static QString commandLine(const QStringList& words);
    // GVariant text of a string array ("['a', 'b']", "@as []") and back; nullopt when unreadable.
    static std::optional<QStringList> parseStringArray(const QString& text);
    static QString formatStringArray(const QStringList& strings);
    static QString formatString(const QString& text);

private:
    Result gsettings(const QStringList& arguments, QString* output = nullptr) const;

    QProcessEnvironment m_environment;
};
