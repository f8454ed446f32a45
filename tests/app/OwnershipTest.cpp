// Everything the main window makes has an owner and goes with it, whether or not the program
// was left through Exit.

#include "ShellFixture.h"
#include "TrayMenu.h"

#include <QApplication>
#include <QPointer>
#include <QSystemTrayIcon>

TEST(Ownership, EveryWidgetAndTheTrayGoWithTheMainWindow) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qsizetype widgetsBefore = QApplication::allWidgets().size();
    QPointer<TrayMenu> menu;
    QPointer<QSystemTrayIcon> icon;
    {
        Shell shell({"bank", "mail"});
        CMainWindow& w = shell.start();
        menu = w.trayMenu();
        icon = w.trayIcon();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(icon);
        for (PageNumber page :
             {PageFormsList, PageFirstEditor, PageFillSettings, PageAbout, PageHelp, PageCheckUpdates})
            shell.click(page);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isNull());
    EXPECT_TRUE(icon.isNull());
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);
}
