// show, export, encrypt and settings: the forms file and the settings file from the command line.

#include "CliSupport.h"
#include "FormsJson.h"
#include "Storage.h"

#include <QFileInfo>

#include <cerrno>

namespace {

const QStringList kReadValueOptions = {QStringLiteral("--format"), QStringLiteral("--settings")};
const QStringList kReadFlags = {QStringLiteral("--encrypted")};

bool reportMissing(const QString& path, Reporter& reporter) {
    if (QFileInfo::exists(path))
        return false;
    reporter.error(QStringLiteral("File open error %1").arg(ENOENT));
    return true;
}

// Reads the settings file a command names; a missing one is an error unless allowMissing.
bool loadNamedSettings(Storage& storage, const QString& path, bool allowMissing) {
    storage.setSettingsPath(path);
    if (!QFileInfo::exists(path)) {
        storage.SetDefaultSettings();
        return allowMissing || !reportMissing(path, storage.reporter());
    }
    return storage.LoadSettings();
}

// Reads FILE the way the forms list page's Import does, or as an encrypted forms file.
bool readForms(Storage& storage, const QString& path, const ParsedArgs& args, QString* usage) {
    Reporter& reporter = storage.reporter();
    if (args.has(QStringLiteral("--encrypted"))) {
        if (!args.values.contains(QStringLiteral("--settings"))) {
            *usage = QStringLiteral("--encrypted needs --settings SETTINGS");
            return false;
        }
        const QByteArray password = ReadPasswordLine();
        if (!loadNamedSettings(storage, args.value(QStringLiteral("--settings")), false))
            return false;
        if (password.isEmpty()) {
            reporter.error(QStringLiteral("Please enter password."));
            return false;
        }
        if (!storage.CheckEncryptionPassword(password)) {
            reporter.error(QStringLiteral("Wrong password."));
            return false;
        }
        if (reportMissing(path, reporter))
            return false;
        storage.setFormsPath(path);
        return storage.LoadEncryptedForms();
    }
    const QString format = args.value(QStringLiteral("--format"), QStringLiteral("current"));
    static const QMap<QString, OlderLayout> layouts = {{QStringLiteral("1.6-1.8"), OlderLayout::V16To18},
                                                       {QStringLiteral("1.5"), OlderLayout::V15},
                                                       {QStringLiteral("1.0-1.1"), OlderLayout::V10To11}};
    if (format != QLatin1String("current") && !layouts.contains(format)) {
        *usage = QStringLiteral("unknown format %1").arg(format);
        return false;
    }
    if (reportMissing(path, reporter))
        return false;
    if (format == QLatin1String("current"))
        return storage.LoadForms(path, 0, true);
    return storage.ImportDat(path, 0, layouts.value(format));
}

const QString kShowUsage = QStringLiteral(
    "show FILE [--format current|1.6-1.8|1.5|1.0-1.1] | show FILE --encrypted --settings SETTINGS");
const QString kExportUsage = QStringLiteral("export IN OUT [--format ...] [--encrypted --settings SETTINGS]");
const QString kEncryptUsage = QStringLiteral("encrypt IN OUT --settings SETTINGS");
const QString kSettingsUsage = QStringLiteral("settings SETTINGS");

int runShowOrExport(const QStringList& argv, bool isExport) {
    const QString& usageText = isExport ? kExportUsage : kShowUsage;
    ParsedArgs args;
    QString why;
    if (!ParseArgs(argv, kReadValueOptions, kReadFlags, &args, &why))
        return UsageError(why, usageText);
    if (args.positional.size() != (isExport ? 2 : 1))
        return UsageError(QStringLiteral("wrong number of files"), usageText);
    StderrReporter reporter;
    Storage storage(QString(), reporter);
    if (!readForms(storage, args.positional[0], args, &why))
        return why.isEmpty() ? ExitFailed : UsageError(why, usageText);
    if (reporter.errorCount() > 0)
        return ExitFailed;
    if (isExport)
        return storage.SaveForms(args.positional[1]) ? ExitOk : ExitFailed;
    PrintOut(FormsToJson(storage.forms.forms()));
    return ExitOk;
}

int runEncrypt(const QStringList& argv) {
    ParsedArgs args;
    QString why;
    if (!ParseArgs(argv, {QStringLiteral("--settings")}, {}, &args, &why))
        return UsageError(why, kEncryptUsage);
    if (args.positional.size() != 2 || !args.values.contains(QStringLiteral("--settings")))
        return UsageError(QStringLiteral("needs IN, OUT and --settings"), kEncryptUsage);
    StderrReporter reporter;
    Storage storage(QString(), reporter);
    const QByteArray password = ReadPasswordLine();
    if (!loadNamedSettings(storage, args.value(QStringLiteral("--settings")), true))
        return ExitFailed;
    if (reportMissing(args.positional[0], reporter) || !storage.LoadForms(args.positional[0], 0, true))
        return ExitFailed;
    if (password.isEmpty()) {
        reporter.error(QStringLiteral("Please enter password."));
        return ExitFailed;
    }
    storage.MakeEncryptionSecrets(password);
    storage.settings.formsEncryption = true;
    storage.setFormsPath(args.positional[1]);
    if (!storage.SaveEncryptedForms() || !storage.SaveSettings())
        return ExitFailed;
    return ExitOk;
}

int runSettings(const QStringList& argv) {
    ParsedArgs args;
    QString why;
    if (!ParseArgs(argv, {}, {}, &args, &why))
        return UsageError(why, kSettingsUsage);
    if (args.positional.size() != 1)
        return UsageError(QStringLiteral("needs SETTINGS"), kSettingsUsage);
    StderrReporter reporter;
    Storage storage(QString(), reporter);
    if (!loadNamedSettings(storage, args.positional[0], false) || reporter.errorCount() > 0)
        return ExitFailed;
    const AppSettings& s = storage.settings;
    JsonWriter json;
    json.beginObject();
    json.key("windowLeft").number(s.windowLeft);
    json.key("windowTop").number(s.windowTop);
    json.key("windowWidth").number(s.windowWidth);
    json.key("windowHeight").number(s.windowHeight);
    json.key("windowShowState").number(s.windowShowState);
    json.key("splitterPosition").number(s.splitterPosition);
    json.key("startWithWindows").boolean(s.startWithWindows);
    json.key("protectWithPassword").boolean(s.protectWithPassword);
    json.key("fillOnlyEmptyFields").boolean(s.fillOnlyEmptyFields);
    json.key("nameFromIdIfEmpty").boolean(s.nameFromIdIfEmpty);
    json.key("idFromNameIfEmpty").boolean(s.idFromNameIfEmpty);
    json.key("useOnClickMethod").boolean(s.useOnClickMethod);
    json.key("pageIdentification").number(s.pageIdentification);
    json.key("selectFieldsBy").number(s.selectFieldsBy);
    json.key("defaultFillAction").number(s.defaultFillAction);
    json.key("defaultFieldsLinking").number(s.defaultFieldsLinking);
    json.key("afterGoAction").number(s.afterGoAction);
    json.key("minimizeAfterGo").boolean(s.minimizeAfterGo);
    json.key("sortFormsByName").boolean(s.sortFormsByName);
    json.key("protectPasswordHash").string(s.protectPasswordHash);
    json.key("fullDropDownList").boolean(s.fullDropDownList);
    json.key("reservedA").number(s.reservedA);
    json.key("hotKeySave").number(s.hotKeySave);
    json.key("hotKeyFill").number(s.hotKeyFill);
    json.key("hotKeyFillSubmit").number(s.hotKeyFillSubmit);
    json.key("fillSubmitDelayMs").number(s.fillSubmitDelayMs);
    json.key("batchDelaySeconds").number(s.batchDelaySeconds);
    json.key("generatorLength").number(s.generatorLength);
    json.key("generatorLetters").boolean(s.generatorLetters);
    json.key("generatorCapitals").boolean(s.generatorCapitals);
    json.key("generatorDigits").boolean(s.generatorDigits);
    json.key("reservedB").number(s.reservedB);
    json.key("formsEncryption").boolean(s.formsEncryption);
    json.key("useCurrentForm").boolean(s.useCurrentForm);
    json.key("saltVerifier").string(s.saltVerifier);
    json.key("saltKey").string(s.saltKey);
    json.key("saltIv").string(s.saltIv);
    json.key("passwordVerifier").string(s.passwordVerifier);
    json.key("seedVerifier").number(s.seedVerifier);
    json.key("seedKey").number(s.seedKey);
    json.key("seedIv").number(s.seedIv);
    json.endObject();
    PrintOut(json.text() + '\n');
    return ExitOk;
}

} // namespace

QList<Command> StorageCommands() {
    return {
        {QStringLiteral("show"), kShowUsage, [](const QStringList& a) { return runShowOrExport(a, false); }},
        {QStringLiteral("export"), kExportUsage, [](const QStringList& a) { return runShowOrExport(a, true); }},
        {QStringLiteral("encrypt"), kEncryptUsage, runEncrypt},
        {QStringLiteral("settings"), kSettingsUsage, runSettings},
    };
}
