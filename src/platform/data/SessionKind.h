#pragma once

#include <QProcessEnvironment>

// The kind of graphical session the program runs in. Under Wayland the X11 grabs and the window
// table only see XWayland windows, so hot keys and the tab search take other ways there.
enum class SessionKind { X11, Wayland, Unknown };

// From XDG_SESSION_TYPE, then WAYLAND_DISPLAY and DISPLAY, as desktops set them.
SessionKind DetectSessionKind(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
