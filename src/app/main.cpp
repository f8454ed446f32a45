#include "CMainApp.h"
#include "HelpContents.h"
#include "HotKeyCommand.h"
#include "ProgramVersion.h"
#include "SessionKind.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

const char kUsage[] = "Usage: bramblequill [--save-form | --fill-form | --fill-and-submit | --help | --version]\n"
                      "Remembers what you typed into web forms and types it back. The program sits in the tray;\n"
                      "on a page in Chromium, Google Chrome, Microsoft Edge or Firefox, Ctrl+Alt+W (by default)\n"
                      "saves the page's form, Ctrl+Alt+F fills it again and Ctrl+Alt+Z fills it and submits it.\n"
                      "\n"
                      "      --save-form        save the form of the browser tab in front, as the save hot key does\n"
                      "      --fill-form        fill the browser tab in front, as the fill hot key does\n"
                      "      --fill-and-submit  fill the browser tab in front and submit it\n"
                      "  -h, --help             show this help and exit\n"
                      "      --version          show the version and exit\n"
                      "\n"
                      "The three commands go to the running copy (which is started first when none runs), so that a\n"
                      "desktop's own keyboard shortcut settings can bind them where the hot keys cannot work.\n"
                      "Only one copy runs per user: starting it again brings the running window to the front.\n"
                      "The data lives in $XDG_DATA_HOME/bramblequill (~/.local/share/bramblequill).\n"
                      "See bramblequill(1), and bramblequill-forms(1) for the command-line tool.\n";

// The hot-key command an option names ("--fill-form"); nothing for any other argument.
std::optional<HotKeyCommand> commandOfOption(const char* argument) {
    if (std::strncmp(argument, "--", 2) != 0)
        return std::nullopt;
    return HotKeyCommandFromName(argument + 2);
}

} // namespace

int main(int argc, char** argv) {
    // Answered before any window system is needed, so that they work without a display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        // Where the Help page reads its pages from, for a user (or a package) checking an install.
        QCoreApplication app(argc, argv);
        const QString help = HelpFolder();
        std::printf("Help pages: %s\n", help.isEmpty() ? "not found" : qPrintable(help));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("bramblequill " BQ_VERSION_TEXT "\n", stdout);
        return 0;
    }
    std::optional<HotKeyCommand> command;
    for (int i = 1; i < argc; ++i) {
        const auto named = commandOfOption(argv[i]);
        if (named && command && *named != *command) {
            std::fputs("bramblequill: give one of --save-form, --fill-form and --fill-and-submit at a time\n", stderr);
            return 2;
        }
        if (named)
            command = named;
    }
    if (PrefersXWayland()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // The desktop entry's id (BQ_APP_ID, set with the install rules in packaging/), so that the
    // desktop links the running program to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(BQ_APP_ID));
    return CMainApp().run(argc, argv, command);
}
