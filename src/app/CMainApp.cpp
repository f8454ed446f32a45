#include "CMainApp.h"

#include "AppStorage.h"
#include "BrowserCommands.h"
#include "CMainWindow.h"
#include "CWindowProxySettings.h"
#include "DataFolder.h"
#include "EventLoopWaiter.h"
#include "FormDialogs.h"
#include "FormsListWiring.h"
#include "HotKeysForSession.h"
#include "LiveBrowsers.h"
#include "MessageBoxes.h"
#include "SingleInstance.h"
#include "Storage.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QDir>

int CMainApp::run(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString displayName = CMainWindow::displayName();
    QApplication::setApplicationName(QStringLiteral("Bramblequill"));
    QApplication::setQuitOnLastWindowClosed(false);

    const QString dataFolder = DataFolder();
    if (dataFolder.isEmpty()) {
        ShowMessageBox(nullptr, QStringLiteral("Error"), QString(),
                       QStringLiteral("%1 is not installed.").arg(displayName));
        return 1;
    }
    QDir::setCurrent(dataFolder);

    SingleInstance instance(RuntimeFolder().isEmpty() ? dataFolder : RuntimeFolder());
    switch (instance.start()) {
    case SingleInstance::Start::Second:
        // The running copy shows itself (asking its protect password when it must).
        instance.askRunningCopyToShow();
        return 0;
    case SingleInstance::Start::Failed:
        qWarning("Cannot create %s; a second copy will not be detected", qPrintable(instance.lockPath()));
        break;
    case SingleInstance::Start::First:
        break;
    }

    WidgetReporter reporter;
    Storage storage(dataFolder, reporter);
    FileAppStorage files(storage);
    WidgetFormDialogs dialogs;
    // X11 grabs, or under Wayland the desktop's global shortcuts portal where it has one.
    HotKeysForSession hotKeys(
        {{HotKeySaveId, QStringLiteral("save-form"), QStringLiteral("Save web form")},
         {HotKeyFillId, QStringLiteral("fill-form"), QStringLiteral("Fill web form")},
         {HotKeyFillSubmitId, QStringLiteral("fill-and-submit"), QStringLiteral("Fill and submit")}});
    CMainWindow window(storage.settings, storage.forms, files, reporter, dialogs, hotKeys.hotKeys());
    reporter.setOwner(&window);
    LiveBrowsers browsers(dataFolder);
    EventLoopWaiter waiter;
    BrowserCommands commands(window, browsers, waiter);
    window.setWebFormCommands(&commands);
    window.setOpenBrowser([&commands] { commands.OpenBrowser(); });
    QObject::connect(&instance, &SingleInstance::showRequested, &window, &CMainWindow::onSecondStart);
    QObject::connect(&window, &CMainWindow::exited, &app, &QApplication::quit, Qt::QueuedConnection);
    // The end of the session ends the program in order, as the Exit command does.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.ExitProgram(); });
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window,
                     [&window] { window.ExitProgram(); });
    window.InitMainWindow();
    if (auto* settingsPage = window.findChild<CWindowProxySettings*>())
        settingsPage->setHotKeysForSession(&hotKeys);
    if (auto* formsList = window.findChild<MainWindowFormsList*>())
        formsList->setBrowsers(&browsers.browserSet(), &browsers.fillTarget(), &waiter);
    return app.exec();
}
