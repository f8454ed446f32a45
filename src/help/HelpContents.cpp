/*
 * Finds the folder with the help pages and turns its contents list into topics. An installed
 * folder wins over the one in the sources, which is used only by a program inside the build
 * directory.
 */
#include "HelpContents.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString HelpFolder() {
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString installed = QDir(programDir).absoluteFilePath(QStringLiteral("../share/bramblequill/help"));
    if (QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    const QString buildDir = QDir::cleanPath(QStringLiteral(BQ_BUILD_DIR));
    const QString cleanProgramDir = QDir::cleanPath(programDir);
    // The slash keeps a folder such as "build2" from counting as part of "build".
    if ((cleanProgramDir == buildDir || cleanProgramDir.startsWith(buildDir + QLatin1Char('/'))) &&
        QFileInfo(QStringLiteral(BQ_SOURCE_HELP_DIR)).isDir())
        return QStringLiteral(BQ_SOURCE_HELP_DIR);
    return QString();
}

QList<HelpTopic> ReadHelpContents(const QString& contentsText) {
    QList<HelpTopic> topics;
    for (const QString& line : contentsText.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype bar = trimmed.indexOf(QLatin1Char('|'));
        if (bar < 0)
            continue;
        HelpTopic topic;
        int blanks = 0;
        // Counted on the raw line, since trimming removed the indent; three blanks give depth 1.
        while (blanks < line.size() && line.at(blanks) == QLatin1Char(' '))
            ++blanks;
        topic.depth = blanks / 2;
        // Measured against the last topic kept: six blanks after a root topic ask for depth 3 and
        // get 1. The help tree builds its chain of parents on this.
        if (topic.depth > (topics.isEmpty() ? 0 : topics.last().depth + 1))
            topic.depth = topics.isEmpty() ? 0 : topics.last().depth + 1;
        topic.file = trimmed.left(bar).trimmed();
        topic.title = trimmed.mid(bar + 1).trimmed();
        if (!topic.file.isEmpty() && !topic.title.isEmpty())
            topics.append(topic);
    }
    return topics;
}
