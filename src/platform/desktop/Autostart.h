#pragma once

#include <QString>

// The login autostart entry $XDG_CONFIG_HOME/autostart/Bramblequill.desktop.
QString AutostartEntryPath();
// On: writes the entry so that the session starts the given executable; off: removes it.
// False when the file cannot be written or removed.
bool SetAutostart(bool on, const QString& executable);
bool IsAutostartOn();

// One argument of an Exec= line, quoted by the desktop entry rules (and the string escapes
// that the key file format applies on top of them).
QString QuoteExecArgument(const QString& argument);
