#include "DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

QString dataHome() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG base directory rules: a relative value is invalid and is ignored.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    const QString home = QDir::homePath();
    return home.isEmpty() ? QString() : home + QStringLiteral("/.local/share");
}

} // namespace

QString DataFolder() {
    const QString base = dataHome();
    if (base.isEmpty())
        return {};
    const QString folder = base + QStringLiteral("/bramblequill");
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return {};
    // The forms may hold passwords and the browser profile its logins: nobody else gets to list or
    // read the folder, whether it is made now or was made open by an earlier version or by hand.
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(path.constData(), &st) == 0 && (st.st_mode & 077) != 0)
        ::chmod(path.constData(), st.st_mode & 0700);
    return folder + QLatin1Char('/');
}

QString RuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return runtime + QLatin1Char('/');
    return DataFolder();
}
