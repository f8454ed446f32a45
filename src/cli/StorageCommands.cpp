// show, export, encrypt, settings and set: the forms file and the settings file from the command line.

#include "CliSupport.h"
#include "FormsJson.h"
#include "SettingsCodec.h"
#include "Storage.h"

#include <QFileInfo>
#include <limits>

namespace {

const QStringList kReadValueOptions = {QStringLiteral("--format"), QStringLiteral("--settings")};
const QStringList kReadFlags = {QStringLiteral("--encrypted")};

// Reads the settings file a command names; a missing one is an error unless allowMissing. The forms
// file goes with it: reading the settings first completes or undoes a save of the pair that was
// cut short.
bool loadNamedSettings(Storage& storage, const QString& path, bool allowMissing) {
    storage.setSettingsPath(path);
    if (storage.LoadSettings())
        return true;
    if (!storage.settingsWereMissing)
        return false; // said why
    return allowMissing || !ReportMissing(path, storage.reporter());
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
        storage.setFormsPath(path);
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
        if (ReportMissing(path, reporter))
            return false;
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
    if (ReportMissing(path, reporter))
        return false;
    if (format == QLatin1String("current"))
        return storage.LoadForms(path, true);
    return storage.ImportDat(path, layouts.value(format));
}

const QString kShowUsage =
    QStringLiteral("show FILE [--format current|1.6-1.8|1.5|1.0-1.1] | show FILE --encrypted --settings SETTINGS");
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
    PrintFormsJson(storage.forms.forms());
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
    storage.setFormsPath(args.positional[1]);
    if (!loadNamedSettings(storage, args.value(QStringLiteral("--settings")), true))
        return ExitFailed;
    if (ReportMissing(args.positional[0], reporter) || !storage.LoadForms(args.positional[0], true))
        return ExitFailed;
    if (password.isEmpty()) {
        reporter.error(QStringLiteral("Please enter password."));
        return ExitFailed;
    }
    // The new secrets and OUT enciphered under them are written as one change: a failure or a kill
    // on the way leaves the old settings and the old OUT, never a file that nothing can decipher.
    storage.MakeEncryptionSecrets(password);
    storage.settings.formsEncryption = true;
    return storage.SaveSettingsAndFormsFile() ? ExitOk : ExitFailed;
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
    storage.setFormsPath(QString()); // the settings alone: no forms file goes with them here
    if (!loadNamedSettings(storage, args.positional[0], false) || reporter.errorCount() > 0)
        return ExitFailed;
    struct SettingsJson {
        JsonWriter& json;
        void i32(const char* name, qint32 v) { json.key(name).number(v); }
        void u32(const char* name, quint32 v) { json.key(name).number(v); }
        void byte(const char* name, bool v) { json.key(name).boolean(v); }
        void string(const char* name, const QByteArray& v) { json.key(name).string(v); }
    };
    JsonWriter json;
    json.beginObject();
    SettingsJson fields{json};
    VisitSettingsFields(fields, std::as_const(storage.settings));
    json.endObject();
    PrintOut(json.text() + '\n');
    return ExitOk;
}

const QString kSetUsage = QStringLiteral("set SETTINGS NAME=VALUE...");

// The plain settings an administrator may prepare, with their ranges. Passwords, hashes, salts,
// seeds and the two switches that only make sense with a password (protection, encryption) are
// set in the program, never here; the reserved fields keep what the file holds.
struct SettableRange {
    const char* name;
    qint64 low;
    qint64 high;
};
constexpr qint64 kI32Low = std::numeric_limits<qint32>::min();
constexpr qint64 kI32High = std::numeric_limits<qint32>::max();
const SettableRange kSettable[] = {
    {"windowLeft", kI32Low, kI32High}, {"windowTop", kI32Low, kI32High},
    {"windowWidth", 0, kI32High},      {"windowHeight", 0, kI32High},
    {"windowShowState", 0, 11},        {"splitterPosition", 0, kI32High},
    {"startWithWindows", 0, 1},        {"fillOnlyEmptyFields", 0, 1},
    {"nameFromIdIfEmpty", 0, 1},       {"idFromNameIfEmpty", 0, 1},
    {"useOnClickMethod", 0, 1},        {"pageIdentification", 0, 1},
    {"selectFieldsBy", 0, 1},          {"defaultFillAction", 0, 2},
    {"defaultFieldsLinking", 0, 2},    {"afterGoAction", 0, 2},
    {"minimizeAfterGo", 0, 1},         {"sortFormsByName", 0, 1},
    {"fullDropDownList", 0, 1},        {"hotKeySave", 0, 0xFFFFFFFFLL},
    {"hotKeyFill", 0, 0xFFFFFFFFLL},   {"hotKeyFillSubmit", 0, 0xFFFFFFFFLL},
    {"fillSubmitDelayMs", 1, 60000},   {"batchDelaySeconds", 0, 300},
    {"generatorLength", 1, 100},       {"generatorLetters", 0, 1},
    {"generatorCapitals", 0, 1},       {"generatorDigits", 0, 1},
    {"useCurrentForm", 0, 1},
};

const SettableRange* settable(const QString& name) {
    for (const SettableRange& r : kSettable)
        if (name == QLatin1String(r.name))
            return &r;
    return nullptr;
}

// A number in decimal or 0x hexadecimal; a switch also as true or false.
bool parseSettingValue(const QString& text, qint64* value) {
    if (text == QLatin1String("true") || text == QLatin1String("false")) {
        *value = text == QLatin1String("true") ? 1 : 0;
        return true;
    }
    bool ok = false;
    *value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16)
                                                                       : text.toLongLong(&ok, 10);
    return ok && !text.isEmpty();
}

int runSet(const QStringList& argv) {
    if (argv.size() < 2)
        return UsageError(QStringLiteral("needs SETTINGS and at least one NAME=VALUE"), kSetUsage);
    const QString path = argv.first();
    // Every assignment is checked before anything is written: one bad one leaves the file as it was.
    QList<std::pair<QString, qint64>> assignments;
    for (const QString& word : argv.mid(1)) {
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return UsageError(QStringLiteral("\"%1\" is not NAME=VALUE").arg(word), kSetUsage);
        const QString name = word.left(eq);
        const SettableRange* range = settable(name);
        if (!range) {
            PrintError(QStringLiteral("\"%1\" is not a setting that can be set here; these can: %2").arg(name, [] {
                QStringList names;
                for (const SettableRange& r : kSettable)
                    names << QLatin1String(r.name);
                return names.join(QStringLiteral(", "));
            }()));
            return ExitFailed;
        }
        qint64 value = 0;
        if (!parseSettingValue(word.mid(eq + 1), &value) || value < range->low || value > range->high) {
            PrintError(QStringLiteral("%1 must be a number from %2 to %3, not \"%4\"")
                           .arg(name)
                           .arg(range->low)
                           .arg(range->high)
                           .arg(word.mid(eq + 1)));
            return ExitFailed;
        }
        assignments.append({name, value});
    }
    StderrReporter reporter;
    Storage storage(QString(), reporter);
    storage.setFormsPath(QString()); // the settings alone: no forms file goes with them here
    // A file that does not exist yet starts from the defaults, as the program's first run does.
    if (!loadNamedSettings(storage, path, true) || reporter.errorCount() > 0)
        return ExitFailed;
    struct Assign {
        const QString& name;
        qint64 value;
        void i32(const char* field, qint32& v) {
            if (name == QLatin1String(field))
                v = qint32(value);
        }
        void u32(const char* field, quint32& v) {
            if (name == QLatin1String(field))
                v = quint32(value);
        }
        void byte(const char* field, bool& v) {
            if (name == QLatin1String(field))
                v = value != 0;
        }
        void string(const char*, QByteArray&) {}
    };
    for (const auto& [name, value] : assignments) {
        Assign assign{name, value};
        VisitSettingsFields(assign, storage.settings);
    }
    return storage.SaveSettings() ? ExitOk : ExitFailed;
}

} // namespace

QList<Command> StorageCommands() {
    return {
        {QStringLiteral("show"), kShowUsage, [](const QStringList& a) { return runShowOrExport(a, false); }},
        {QStringLiteral("export"), kExportUsage, [](const QStringList& a) { return runShowOrExport(a, true); }},
        {QStringLiteral("encrypt"), kEncryptUsage, runEncrypt},
        {QStringLiteral("settings"), kSettingsUsage, runSettings},
        {QStringLiteral("set"), kSetUsage, runSet},
    };
}
