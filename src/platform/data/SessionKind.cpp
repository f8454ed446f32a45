/*
 * Works out the graphical session from the environment it is given. The declared session type
 * decides first; the display variables count only when that type is neither wayland nor x11. Both
 * XWayland checks build on this answer.
 */
#include "SessionKind.h"

SessionKind DetectSessionKind(const QProcessEnvironment& environment) {
    const QString type = environment.value(QStringLiteral("XDG_SESSION_TYPE")).toLower();
    if (type == QLatin1String("wayland")) {
        return SessionKind::Wayland;
    }
    if (type == QLatin1String("x11")) {
        return SessionKind::X11;
    }
    // A session manager that sets no type: a Wayland display wins, since XWayland sets DISPLAY too.
    if (!environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()) {
        return SessionKind::Wayland;
    }
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty()) {
        return SessionKind::X11;
    }
    return SessionKind::Unknown;
}

bool HasXWaylandBeside(const QProcessEnvironment& environment) {
    return DetectSessionKind(environment) == SessionKind::Wayland &&
           !environment.value(QStringLiteral("DISPLAY")).isEmpty();
}

bool PrefersXWayland(const QProcessEnvironment& environment) {
    // Any non-empty QT_QPA_PLATFORM makes this false, whichever platform it names.
    return HasXWaylandBeside(environment) && environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty();
}
