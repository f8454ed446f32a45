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
#include <QTimer>
#include <cstdio>

namespace {

// A second start with a command: the running copy carries it out. The exit code of the start.
int handOver(SingleInstance& instance, HotKeyCommand command) {
    const std::string_view name = HotKeyCommandName(command);
    switch (instance.askRunningCopyToRun(command)) {
    case SingleInstance::Handover::Done:
        return 0;
    case SingleInstance::Handover::Refused:
        std::fprintf(stderr, "bramblequill: the running copy refused --%.*s (is it an older version?)\n",
                     int(name.size()), name.data());
        return 1;
    case SingleInstance::Handover::NoAnswer:
        break;
    }
    std::fprintf(stderr, "bramblequill: the running copy did not answer --%.*s\n", int(name.size()), name.data());
    return 1;
}

} // namespace

int CMainApp::run(int argc, char** argv, std::optional<HotKeyCommand> command) {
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
        if (command)
            return handOver(instance, *command);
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
    const auto action = [](int id, HotKeyCommand command, const char* description) {
        const std::string_view name = HotKeyCommandName(command);
        return HotKeyAction{id, QString::fromLatin1(name.data(), qsizetype(name.size())),
                            QString::fromLatin1(description)};
    };
    HotKeysForSession hotKeys({action(HotKeySaveId, HotKeyCommand::SaveForm, "Save web form"),
                               action(HotKeyFillId, HotKeyCommand::FillForm, "Fill web form"),
                               action(HotKeyFillSubmitId, HotKeyCommand::FillAndSubmit, "Fill and submit")});
    CMainWindow window(storage.settings, storage.forms, files, reporter, dialogs, hotKeys.hotKeys());
    reporter.setOwner(&window);
    LiveBrowsers browsers(dataFolder);
    EventLoopWaiter waiter;
    BrowserCommands commands(window, browsers, waiter);
    window.setWebFormCommands(&commands);
    window.setOpenBrowser([&commands] { commands.OpenBrowser(); });
    QObject::connect(&instance, &SingleInstance::showRequested, &window, &CMainWindow::onSecondStart);
    // Queued, so that the channel has answered and let go before a command runs its waits.
    QObject::connect(&instance, &SingleInstance::commandRequested, &window, &CMainWindow::runHotKeyCommand,
                     Qt::QueuedConnection);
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
    // The command this copy was started with runs as soon as the event loop does.
    if (command)
        QTimer::singleShot(0, &window, [&window, command] { window.runHotKeyCommand(*command); });
    return app.exec();
}
