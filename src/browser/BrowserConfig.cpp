/*
 * Turns bramblequill.ini into browser settings and settles which browser program is to be started.
 * Loading sorts the endpoints by protocol and keeps the reason when a program name is not
 * understood, but looks for no browser. The search of PATH waits until programToStart() is called
 * and neither the program setting nor the executable's name has decided.
 */
#include "BrowserConfig.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QLatin1String kBidiPrefix("bidi:");

// QSettings reads "a, b" as a list already; a single entry may still hold commas.
QStringList listValue(const QVariant& value) {
    // A quoted "a:1, ,b:2" arrives as one string and leaves as a:1 and b:2; the blank between the
    // commas is dropped.
    QStringList entries;
    for (const QString& part : value.toStringList()) {
        for (const QString& entry : part.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!entry.trimmed().isEmpty()) {
                entries.append(entry.trimmed());
            }
        }
    }
    return entries;
}

bool installed(BrowserProgram program) {
    for (const QString& name : BrowserProgramNames(program)) {
        if (!QStandardPaths::findExecutable(name).isEmpty()) {
            return true;
        }
    }
    return false;
}

} // namespace

QStringList BrowserProgramNames(BrowserProgram program) {
    if (program == BrowserProgram::Firefox) {
        return {QStringLiteral("firefox-esr"), QStringLiteral("firefox")};
    }
    return {QStringLiteral("chromium"), QStringLiteral("google-chrome"), QStringLiteral("microsoft-edge")};
}

bool BrowserProgramOfExecutable(const QString& path, BrowserProgram* program) {
    // Only the start of the file name counts, in lower case: Firefox-ESR is Firefox, chrome.exe is
    // Chromium. When nothing matches, *program is left untouched, so callers must test the result
    // before using it.
    const QString name = QFileInfo(path).fileName().toLower();
    if (name.startsWith(QLatin1String("firefox"))) {
        *program = BrowserProgram::Firefox;
        return true;
    }
    for (const char* chromium : {"chromium", "chrome", "google-chrome", "msedge", "microsoft-edge"}) {
        if (name.startsWith(QLatin1String(chromium))) {
            *program = BrowserProgram::Chromium;
            return true;
        }
    }
    return false;
}

BrowserConfig BrowserConfig::load(const QString& dataFolder) {
    BrowserConfig config;
    QSettings ini(dataFolder + QStringLiteral("/bramblequill.ini"), QSettings::IniFormat);
    config.executable = ini.value(QStringLiteral("browser/executable")).toString().trimmed();
    if (ini.contains(QStringLiteral("browser/endpoints"))) {
        // A key that is present replaces the default even when it is empty or holds only bidi:
        // entries; no DevTools endpoint is left then.
        config.endpoints.clear();
        for (const QString& entry : listValue(ini.value(QStringLiteral("browser/endpoints")))) {
            if (entry.startsWith(kBidiPrefix, Qt::CaseInsensitive)) {
                config.bidiEndpoints.append(entry);
            } else {
                config.endpoints.append(entry);
            }
        }
    }
    const QString program = ini.value(QStringLiteral("browser/program")).toString().trimmed();
    if (program.compare(QLatin1String("chromium"), Qt::CaseInsensitive) == 0) {
        config.program = BrowserProgram::Chromium;
    } else if (program.compare(QLatin1String("firefox"), Qt::CaseInsensitive) == 0) {
        config.program = BrowserProgram::Firefox;
    } else if (!program.isEmpty()) {
        // The program stays unset, so programToStart() falls through to its other choices and only
        // this text tells of the mistake.
        config.programError = QStringLiteral("browser/program in bramblequill.ini is \"%1\"; it must be chromium "
                                             "or firefox.")
                                  .arg(program);
    }
    return config;
}

BrowserProgram BrowserConfig::programToStart() const {
    if (program) {
        return *program;
    }
    BrowserProgram named = BrowserProgram::Chromium;
    if (!executable.isEmpty() && BrowserProgramOfExecutable(executable, &named)) {
        return named;
    }
    // With neither installed the answer is still Chromium, so the result does not prove that there
    // is a program to start.
    if (!installed(BrowserProgram::Chromium) && installed(BrowserProgram::Firefox)) {
        return BrowserProgram::Firefox;
    }
    return BrowserProgram::Chromium;
}
