#pragma once

#include <QString>

// A stored hot key (virtual key in the high word, control flags 1 Shift, 2 Ctrl, 4 Alt, 8 Super in
// the low word) in the words desktops use for key bindings. Both are empty for no key or for a key
// without a name there.

// The key's XKB name as the freedesktop shortcuts format takes it: "a", "F5", "Return", "KP_Add".
QString XkbKeyNameForVirtualKey(quint32 virtualKey);

// The shortcuts format of the global shortcuts portal: "CTRL+ALT+f".
QString PortalTrigger(quint32 stored);

// GNOME's accelerator format (custom shortcuts, gsettings): "<Control><Alt>f".
QString GnomeAccelerator(quint32 stored);
