/*
 * Maps a Help page number to a new content widget owned by its Qt parent. The ini path is built
 * from the current directory at each call, so that directory must not have changed since start-up.
 * The About page's web address is read at creation.
 */
#include "HelpPages.h"

#include "AppIds.h"
#include "CMainWindow.h"
#include "CWindowHelp.h"
#include "CWindowHelpAbout.h"
#include "CWindowHelpCheckUpdates.h"
#include "HelpContents.h"
#include "Images.h"

#include <QDir>

QWidget* CreateHelpPageContent(int pageNumber, Reporter& reporter, QWidget* parent) {
    // Start-up made the data folder the current directory; bramblequill.ini lives there.
    const QString ini = QDir::current().absoluteFilePath(QStringLiteral("bramblequill.ini"));
    switch (pageNumber) {
    case PageAbout:
        return new CWindowHelpAbout(CMainWindow::displayName(), ReadUpdateServer(ini).webAddress, ProductPicture(),
                                    parent);
    case PageHelp:
        return new CWindowHelp(HelpFolder(), parent);
    case PageCheckUpdates:
        return new CWindowHelpCheckUpdates(ini, CMainWindow::displayName(), reporter, parent);
    default:
        return nullptr;
    }
}
