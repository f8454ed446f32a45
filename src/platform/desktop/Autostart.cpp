/*
 * Turns the login autostart on and off by writing or removing one desktop entry in the user's
 * configuration folder. The file's existence is the whole state: IsAutostartOn does not look
 * inside it.
 */
#include "Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString configHome() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is invalid under the XDG base directory rules, so the default folder is
    // used instead.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace

QString AutostartEntryPath() {
    return configHome() + QStringLiteral("/autostart/Bramblequill.desktop");
}

QString QuoteExecArgument(const QString& argument) {
    QString quoted;
    quoted.reserve(argument.size() + 2);
    for (const QChar c : argument) {
        // Inside double quotes these four need a backslash; '%' would start a field code.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    // The key file's own string escapes come on top: every backslash doubles once more.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // The order of the two escapes matters: a$b becomes a\$b in the loop and a\\$b here, and a
    // single backslash ends up as four.
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool SetAutostart(bool on, const QString& executable) {
    const QString path = AutostartEntryPath();
    // Removing an entry that is not there counts as success.
    if (!on)
        return !QFileInfo::exists(path) || QFile::remove(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Bramble Quill\nExec=");
    entry += QuoteExecArgument(QFileInfo(executable).absoluteFilePath());
    entry += QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    file.write(entry.toUtf8());
    // The entry replaces the old one only here, and an earlier write error makes commit return
    // false, which is why the result of write is not looked at.
    return file.commit();
}

bool IsAutostartOn() {
    return QFileInfo::exists(AutostartEntryPath());
}
