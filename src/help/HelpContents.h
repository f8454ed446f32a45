#pragma once

#include <QList>
#include <QString>

// One entry of the help's contents: a page and its title, at a depth (0 at the root).
struct HelpTopic {
    int depth = 0;
    QString file;
    QString title;
};

// The help folder: <prefix>/share/bramblequill/help beside the installed program, or the sources'
// resources/help when the program runs from its build tree; empty when there is none.
QString HelpFolder();

// contents.txt of the help folder: one page a line, "file | title", indented two blanks per
// level; lines starting with "#" and empty lines are skipped. A page deeper than one level below
// the one before it is taken one level below it.
QList<HelpTopic> ReadHelpContents(const QString& contentsText);
