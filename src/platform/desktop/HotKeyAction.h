#pragma once

#include <QList>
#include <QString>

// One of the hot-key commands as a desktop sees it: the id the main window registers it under,
// its name ("save-form": the command-line option --save-form, the shortcut's id at the desktop)
// and the words the desktop shows for it ("Save web form").
struct HotKeyAction {
    int id = 0;
    QString name;
    QString description;
};

using HotKeyActions = QList<HotKeyAction>;
