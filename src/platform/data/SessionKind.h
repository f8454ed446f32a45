#pragma once

#include <QProcessEnvironment>

// The kind of graphical session the program runs in. Under Wayland the X11 grabs and the window
// table only see XWayland windows, so hot keys and the tab search take other ways there.
enum class SessionKind { X11, Wayland, Unknown };

// From XDG_SESSION_TYPE, then WAYLAND_DISPLAY and DISPLAY, as desktops set them.
SessionKind DetectSessionKind(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// A Wayland session with XWayland beside it (DISPLAY set): where the program's own windows and
// browsers go through XWayland, since an X11 grab lets nothing through while a native Wayland window
// has the focus and the window table sees only XWayland windows.
bool HasXWaylandBeside(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Whether the program's own windows should go through XWayland: under a Wayland session with an X
// server beside it, unless the user chose a Qt platform. The X11 grabs, the window table and the
// program's own browser all live there, and Qt would otherwise pick its Wayland plugin if installed.
bool PrefersXWayland(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
