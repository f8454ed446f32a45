#include "CMainApp.h"
#include "HelpContents.h"
#include "ProgramVersion.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] = "Usage: bramblequill [--help | --version]\n"
                      "Remembers what you typed into web forms and types it back. The program sits in the tray;\n"
                      "on a page in Chromium, Google Chrome, Microsoft Edge or Firefox, Ctrl+Alt+W (by default)\n"
                      "saves the page's form, Ctrl+Alt+F fills it again and Ctrl+Alt+Z fills it and submits it.\n"
                      "\n"
                      "  -h, --help     show this help and exit\n"
                      "      --version  show the version and exit\n"
                      "\n"
                      "Only one copy runs per user: starting it again brings the running window to the front.\n"
                      "The data lives in $XDG_DATA_HOME/bramblequill (~/.local/share/bramblequill).\n"
                      "See bramblequill(1), and bramblequill-forms(1) for the command-line tool.\n";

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
    // The desktop entry's id (BQ_APP_ID, set with the install rules in packaging/), so that the
    // desktop links the running program to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(BQ_APP_ID));
    return CMainApp().run(argc, argv);
}
