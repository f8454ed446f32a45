// The command line of the program's own browser in each kind of session.
#include "BrowserProcess.h"

#include <gtest/gtest.h>

namespace {

// Checks the argument list that BrowserProcess::launchArguments builds for different sessions.
// Each case pairs a made-up environment with a headless flag and says whether the X11 switch is
// expected, which takes a windowed browser and a Wayland session that also has an X display. The
// profile, url and extra argument are the same in every case, so their presence and order are
// checked for each session.
QProcessEnvironment environment(const char* sessionType, const char* waylandDisplay, const char* display) {
    QProcessEnvironment env;
    const std::pair<const char*, const char*> values[] = {
        {"XDG_SESSION_TYPE", sessionType}, {"WAYLAND_DISPLAY", waylandDisplay}, {"DISPLAY", display}};
    for (const auto& [name, value] : values) {
        // An empty value leaves the variable out instead of setting it to an empty string, so ""
        // in a case means not set.
        if (*value)
            env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    }
    return env;
}

} // namespace

TEST(LaunchArguments, AWindowedBrowserRunsOnXWaylandUnderWayland) {
    struct Case {
        const char* what;
        QProcessEnvironment env;
        bool headless;
        bool onX11;
    };
    const Case cases[] = {
        {"X11 session", environment("x11", "", ":0"), false, false},
        {"Wayland session with XWayland", environment("wayland", "wayland-0", ":0"), false, true},
        {"Wayland told only by the displays", environment("", "wayland-0", ":1"), false, true},
        {"Wayland without XWayland: X11 would not start", environment("wayland", "wayland-0", ""), false, false},
        {"headless under Wayland: no window to put anywhere", environment("wayland", "wayland-0", ":0"), true, false},
        {"no graphical session", environment("", "", ""), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrowserLaunchOptions options;
        options.headless = c.headless;
        options.url = QStringLiteral("http://127.0.0.1:8000/page.html");
        options.extraArguments = {QStringLiteral("--window-size=800,600")};
        const QStringList arguments =
            BrowserProcess::launchArguments(options, QStringLiteral("/data/browser/profile"), c.env, false);
        EXPECT_EQ(arguments.contains(QStringLiteral("--ozone-platform=x11")), c.onX11)
            << arguments.join(' ').toStdString();
        // The filter matches part of an argument, so this also catches the switch given twice or
        // with another platform.
        EXPECT_EQ(arguments.filter(QStringLiteral("--ozone-platform")).size(), c.onX11 ? 1 : 0);
        EXPECT_EQ(arguments.contains(QStringLiteral("--headless")), c.headless);
        EXPECT_TRUE(arguments.contains(QStringLiteral("--user-data-dir=/data/browser/profile")));
        EXPECT_TRUE(arguments.contains(QStringLiteral("--remote-debugging-pipe")));
        // The first page comes last, after the caller's own arguments.
        ASSERT_GE(arguments.size(), 2);
        EXPECT_EQ(arguments.last(), options.url);
        // Counting back from the end needs the size check above, or the index could be negative.
        EXPECT_EQ(arguments.at(arguments.size() - 2), QStringLiteral("--window-size=800,600"));
    }
}
