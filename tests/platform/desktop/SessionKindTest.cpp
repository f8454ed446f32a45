/*
 * Checks how the session kind and the choice of XWayland follow from environment variables. Both
 * tests walk a table, build an environment for each row and pass it to the function under test, so
 * the session the tests run in plays no part.
 */
#include "SessionKind.h"

#include <gtest/gtest.h>

TEST(SessionKind, TheSessionTypeDecidesAndTheDisplaysStandInWithoutIt) {
    // A known type wins over the displays: x11 with wayland-0 set is still X11. With an empty type
    // the Wayland display is asked before DISPLAY, so wayland-0 together with :0 gives Wayland.
    const struct {
        const char* type;
        const char* waylandDisplay;
        const char* display;
        SessionKind expected;
    } cases[] = {
        {"wayland", "", ":0", SessionKind::Wayland},
        {"Wayland", "", "", SessionKind::Wayland},
        {"x11", "wayland-0", ":0", SessionKind::X11},
        {"", "wayland-0", ":0", SessionKind::Wayland},
        {"", "", ":0", SessionKind::X11},
        {"tty", "", "", SessionKind::Unknown},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment;
        environment.insert("XDG_SESSION_TYPE", c.type);
        environment.insert("WAYLAND_DISPLAY", c.waylandDisplay);
        environment.insert("DISPLAY", c.display);
        EXPECT_EQ(DetectSessionKind(environment), c.expected) << c.type << " " << c.waylandDisplay << " " << c.display;
    }
}

TEST(SessionKind, TheProgramGoesThroughXWaylandUnderWaylandWithAnXServerUnlessTheUserChoseAPlatform) {
    // The first row is the only one expecting true; each later row changes one input of it.
    const struct {
        const char* type;
        const char* display;
        const char* platform;
        bool expected;
    } cases[] = {
        {"wayland", ":0", "", true},
        {"wayland", "", "", false},
        {"wayland", ":0", "wayland", false},
        {"x11", ":0", "", false},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment;
        environment.insert("XDG_SESSION_TYPE", c.type);
        environment.insert("DISPLAY", c.display);
        environment.insert("QT_QPA_PLATFORM", c.platform);
        EXPECT_EQ(PrefersXWayland(environment), c.expected) << c.type << " " << c.display << " " << c.platform;
    }
}
