// import-csv and update-csv: creating forms from a CSV file and updating one form from a CSV file,
// answered from the command line instead of the import and update dialogs.

#include "CliSupport.h"
#include "CsvImport.h"
#include "CsvText.h"
#include "CsvUpdate.h"
#include "FormsJson.h"
#include "Storage.h"

#include <QFileInfo>

namespace {

// UsageError puts the program's name in front, so the text starts with the command's own name.
// Options named here must also be listed in runImportCsv, or ParseArgs rejects them as unknown.
const QString kImportUsage =
    QStringLiteral("import-csv FILE [--typed] [--form-name NAME] (--title TEXT | --title-column COLUMN) "
                   "(--url TEXT | --url-column COLUMN) [--fill-action 0|1|2] [--fields-linking 0|1] [--skip COLUMN]... "
                   "[--rename COLUMN=NEWNAME[:TYPE]]... [--select-by value|number] [--into FORMS_FILE]");
const QString kUpdateUsage = QStringLiteral("update-csv FORMS_FILE --form NAME --csv FILE [--linking name|id|none] "
                                            "[--orientation horizontal|vertical] [--select-by value|number]");

// For a well-formed command that could not be carried out: status 1 and no usage text, where
// UsageError gives status 2 and shows how to call the command.
int failure(const QString& why) {
    PrintError(QStringLiteral("bramblequill-forms: ") + why);
    return ExitFailed;
}

// "value" (the default) or "number", as the form filling settings call them.
bool parseSelectBy(const ParsedArgs& args, qint32* selectFieldsBy, QString* why) {
    // When the option is repeated, value() returns the last one given, so "--select-by value
    // --select-by number" selects by number.
    const QString by = args.value(QStringLiteral("--select-by"), QStringLiteral("value"));
    if (by == QLatin1String("value"))
        *selectFieldsBy = 1;
    else if (by == QLatin1String("number"))
        *selectFieldsBy = 0;
    else
        *why = QStringLiteral("--select-by takes value or number, not %1").arg(by);
    // Success is judged by the message alone, so *why must be empty on entry; text left from an
    // earlier step would turn a valid option into a failure.
    return why->isEmpty();
}

// An absent option succeeds and leaves *out as it was, so the caller's default stands. With
// highest at 2, "0" to "2" are accepted, while "3", "-1" and "two" fail with *why filled in and
// *out untouched.
bool parseChoiceNumber(const ParsedArgs& args, const QString& option, int highest, qint32* out, QString* why) {
    if (!args.values.contains(option))
        return true;
    bool ok = false;
    const int n = args.value(option).toInt(&ok);
    if (!ok || n < 0 || n > highest) {
        *why = QStringLiteral("%1 takes a number from 0 to %2").arg(option).arg(highest);
        return false;
    }
    *out = n;
    return true;
}

// Answers the import dialog with the command's options.
class CommandLineImportChoice : public CsvImportChoice {
public:
    // Keeps references to both arguments, so the parsed options and the reporter must outlive this
    // object.
    CommandLineImportChoice(const ParsedArgs& args, Reporter& reporter) : m_args(args), m_reporter(reporter) {}

    // Applies the options in a fixed order: skipped columns, renames, form name, title and url
    // sources, then the numeric choices. The first problem stops it with false, and columns or
    // settings changed before that stay changed. Options that were not given leave the incoming
    // settings in place, apart from the two flags that chooseSource sets. The finished choice
    // still has to pass AcceptImportSettings, whose verdict becomes the result.
    bool chooseImport(QList<CsvColumn>& columns, CsvImportSettings& settings) override {
        for (const QString& skip : m_args.values.value(QStringLiteral("--skip"))) {
            // Looks at the name in the file, so a column is skipped by its original name even when
            // --rename gives it another. Columns that share the name are all skipped.
            const QList<int> found = columnsNamed(columns, skip.toUtf8());
            if (found.isEmpty())
                return refuse(QStringLiteral("--skip: the file has no column %1").arg(skip));
            for (int i : found)
                columns[i].import = false;
        }
        // Several renames do not chain, because matching uses the name in the file: "a=b" followed
        // by "b=c" does not turn column a into c. If two renames target the same column, the later
        // name wins.
        for (const QString& rename : m_args.values.value(QStringLiteral("--rename"))) {
            if (!applyRename(columns, rename.toUtf8()))
                return false;
        }
        if (m_args.values.contains(QStringLiteral("--form-name")))
            settings.formName = m_args.value(QStringLiteral("--form-name")).toUtf8();
        if (!chooseSource(columns, QStringLiteral("--title"), &settings.titleFromColumn, &settings.title,
                          &settings.titleColumn) ||
            !chooseSource(columns, QStringLiteral("--url"), &settings.urlFromColumn, &settings.url,
                          &settings.urlColumn))
            return false;
        QString why;
        // Passing true marks a bad number as a mistake in the command line itself, so the usage
        // text is shown with it.
        if (!parseChoiceNumber(m_args, QStringLiteral("--fill-action"), 2, &settings.fillAction, &why) ||
            !parseChoiceNumber(m_args, QStringLiteral("--fields-linking"), 1, &settings.fieldsLinking, &why))
            return refuse(why, true);
        return AcceptImportSettings(settings, columns, m_reporter);
    }

    // Why the choice was refused, when it was the command line rather than the dialog's checks.
    QString refusal;
    // Picks the exit status in runImportCsv: true leads to UsageError and status 2, false to
    // failure() and status 1. Columns the file lacks count as the latter, since the command line
    // was well formed.
    bool refusalIsUsage = false;

private:
    // Records the reason and returns false, so that a check can end with "return refuse(...)".
    // runImportCsv takes an empty refusal to mean that the message was already printed, so the
    // reason must not be empty.
    bool refuse(const QString& why, bool usage = false) {
        refusal = why;
        refusalIsUsage = usage;
        return false;
    }

    // Returns the indexes in file order, with more than one entry when the header repeats a name.
    // The comparison is on exact bytes, so letter case and spaces count.
    static QList<int> columnsNamed(const QList<CsvColumn>& columns, const QByteArray& name) {
        QList<int> found;
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).nameInFile == name)
                found << i;
        }
        return found;
    }

    // COLUMN=NEWNAME[:TYPE]; the column is the longest name in the file that the text starts with
    // followed by "=", so that names holding "=" can be renamed too.
    bool applyRename(QList<CsvColumn>& columns, const QByteArray& renameArg) {
        // Starts at -1 rather than 0 because a column with an empty name is a valid match of
        // length 0: "=x" renames it to "x".
        qsizetype best = -1;
        for (const CsvColumn& c : columns) {
            // With columns "a" and "a=b", the text "a=b=c" starts with both "a=" and "a=b=". The
            // longer name wins with length 3, so column "a=b" is renamed to "c", not column "a" to
            // "b=c".
            if (renameArg.startsWith(c.nameInFile + '=') && c.nameInFile.size() > best)
                best = c.nameInFile.size();
        }
        if (best < 0)
            return refuse(QStringLiteral("--rename %1: the file has no such column").arg(QString::fromUtf8(renameArg)));
        const QByteArray column = renameArg.left(best);
        // Skips the matched name and the "=" after it; the match above guarantees that this
        // character is there.
        QByteArray name = renameArg.mid(best + 1);
        QByteArray type;
        // Splits at the last colon, so "x:y:z" gives the name "x:y" and the type "z". A new name
        // holding a colon therefore needs a type after it, or its last part is checked as a type
        // and refused.
        if (const qsizetype colon = name.lastIndexOf(':'); colon >= 0) {
            type = name.mid(colon + 1).toLower();
            name.truncate(colon);
            if (!csvtext::IsFieldType(type))
                return refuse(QStringLiteral("--rename %1: %2 is not a field type")
                                  .arg(QString::fromUtf8(renameArg), QString::fromUtf8(type)),
                              true);
        }
        // The type was checked before this loop, so a refused rename changes no column. Without a
        // type, the columns keep the one they had.
        for (int i : columnsNamed(columns, column)) {
            columns[i].nameInForm = name;
            if (!type.isEmpty())
                columns[i].typeInForm = type;
        }
        return true;
    }

    // --title TEXT or --title-column COLUMN (likewise for the url); neither leaves the constant empty.
    bool chooseSource(const QList<CsvColumn>& columns, const QString& option, bool* fromColumn, QByteArray* constant,
                      int* column) {
        // Derives the second option from the first: "--title" also covers "--title-column".
        const QString columnOption = option + QStringLiteral("-column");
        const bool hasConstant = m_args.values.contains(option);
        const bool hasColumn = m_args.values.contains(columnOption);
        if (hasConstant && hasColumn)
            return refuse(QStringLiteral("give either %1 or %2").arg(option, columnOption), true);
        *fromColumn = hasColumn;
        if (hasConstant)
            *constant = m_args.value(option).toUtf8();
        if (hasColumn) {
            const QString name = m_args.value(columnOption);
            const QList<int> found = columnsNamed(columns, name.toUtf8());
            if (found.isEmpty())
                return refuse(QStringLiteral("%1: the file has no column %2").arg(columnOption, name));
            *column = found.first();
        }
        return true;
    }

    const ParsedArgs& m_args;
    Reporter& m_reporter;
};

// Checks the command line before touching a file, so usage errors cost no reading. After that it
// loads the target forms, imports, saves and prints, in that order. The saving comes before the
// printing, so forms appear on standard output only once they are stored, if --into was given.
int runImportCsv(const QStringList& argv) {
    ParsedArgs args;
    QString why;
    const QStringList valueOptions = {QStringLiteral("--form-name"),
                                      QStringLiteral("--title"),
                                      QStringLiteral("--title-column"),
                                      QStringLiteral("--url"),
                                      QStringLiteral("--url-column"),
                                      QStringLiteral("--fill-action"),
                                      QStringLiteral("--fields-linking"),
                                      QStringLiteral("--skip"),
                                      QStringLiteral("--rename"),
                                      QStringLiteral("--select-by"),
                                      QStringLiteral("--into")};
    if (!ParseArgs(argv, valueOptions, {QStringLiteral("--typed")}, &args, &why))
        return UsageError(why, kImportUsage);
    if (args.positional.size() != 1)
        return UsageError(QStringLiteral("needs one CSV FILE"), kImportUsage);
    // The same as the default that parseSelectBy applies when the option is absent.
    qint32 selectFieldsBy = 1;
    if (!parseSelectBy(args, &selectFieldsBy, &why))
        return UsageError(why, kImportUsage);

    StderrReporter reporter;
    Storage storage(QString(), reporter);
    const QString into = args.value(QStringLiteral("--into"));
    // The forms file is read first, so that the new names keep clear of its forms. A file that does
    // not exist yet is made.
    if (!into.isEmpty() && QFileInfo::exists(into) && !storage.LoadForms(into, true))
        return ExitFailed;
    // Marks where the new forms begin, which relies on the import adding them at the end. With 3
    // forms in the file and 2 imported, printing starts at index 3 and leaves out the older ones.
    const int before = storage.forms.count();

    const QString path = args.positional[0];
    CommandLineImportChoice choice(args, reporter);
    const CsvImportResult result =
        ImportCsvFile(path, args.has(QStringLiteral("--typed")) ? CsvHeaderFormat::Typed : CsvHeaderFormat::Plain,
                      storage.forms, choice, selectFieldsBy, reporter);
    switch (result.status) {
    case CsvImportStatus::Imported:
        break;
    case CsvImportStatus::CannotOpen:
        return failure(QStringLiteral("cannot open %1: %2").arg(path, result.detail));
    case CsvImportStatus::Empty:
        return failure(QStringLiteral("%1 is empty: it has no line of column names").arg(path));
    case CsvImportStatus::Cancelled:
        // An empty refusal means that the choice did not stop over an option, so there is no
        // reason of its own to print.
        if (choice.refusal.isEmpty())
            return ExitFailed; // the dialog's own warning has been printed
        return choice.refusalIsUsage ? UsageError(choice.refusal, kImportUsage) : failure(choice.refusal);
    case CsvImportStatus::NotReadable:
        return ExitFailed;
    }
    // Without --into nothing is stored, and the JSON on standard output is the only result.
    if (!into.isEmpty() && !storage.SaveForms(into))
        return ExitFailed;
    PrintFormsJson(storage.forms.forms(), before);
    return ExitOk;
}

// Presses "Update" once with the command's layout.
class CommandLineUpdateChoice : public CsvUpdateChoice {
public:
    CommandLineUpdateChoice(CsvLinking linking, CsvOrientation orientation)
        : m_linking(linking), m_orientation(orientation) {}

    // Hands over the layout on the first call. A second call returns false and leaves both
    // arguments alone, so a caller that asks again is told to stop instead of getting the same
    // answer repeatedly.
    bool chooseLayout(CsvLinking& linking, CsvOrientation& orientation) override {
        if (m_pressed)
            return false;
        m_pressed = true;
        linking = m_linking;
        orientation = m_orientation;
        return true;
    }

private:
    CsvLinking m_linking;
    CsvOrientation m_orientation;
    bool m_pressed = false;
};

// Updates one form in place: it validates the options, loads the forms file, finds the form,
// applies the CSV and saves back to the same path. A failure before SaveForms returns without this
// command having written to the forms file.
int runUpdateCsv(const QStringList& argv) {
    ParsedArgs args;
    QString why;
    const QStringList valueOptions = {QStringLiteral("--form"), QStringLiteral("--csv"), QStringLiteral("--linking"),
                                      QStringLiteral("--orientation"), QStringLiteral("--select-by")};
    if (!ParseArgs(argv, valueOptions, {}, &args, &why))
        return UsageError(why, kUpdateUsage);
    // Tests that --form and --csv are present, not that they hold text: "--form=" gets past this
    // and is then looked up as an empty name.
    if (args.positional.size() != 1 || !args.values.contains(QStringLiteral("--form")) ||
        !args.values.contains(QStringLiteral("--csv")))
        return UsageError(QStringLiteral("needs FORMS_FILE, --form and --csv"), kUpdateUsage);

    static const QMap<QString, CsvLinking> linkings = {{QStringLiteral("name"), CsvLinking::ByName},
                                                       {QStringLiteral("id"), CsvLinking::ById},
                                                       {QStringLiteral("none"), CsvLinking::WithoutLinking}};
    static const QMap<QString, CsvOrientation> orientations = {
        {QStringLiteral("horizontal"), CsvOrientation::Horizontal},
        {QStringLiteral("vertical"), CsvOrientation::Vertical}};
    const QString linking = args.value(QStringLiteral("--linking"), QStringLiteral("name"));
    const QString orientation = args.value(QStringLiteral("--orientation"), QStringLiteral("horizontal"));
    // These checks must come before the lookups below, because QMap::value() answers an unknown
    // key with a default-constructed value instead of an error.
    if (!linkings.contains(linking))
        return UsageError(QStringLiteral("--linking takes name, id or none, not %1").arg(linking), kUpdateUsage);
    if (!orientations.contains(orientation))
        return UsageError(QStringLiteral("--orientation takes horizontal or vertical, not %1").arg(orientation),
                          kUpdateUsage);
    qint32 selectFieldsBy = 1;
    if (!parseSelectBy(args, &selectFieldsBy, &why))
        return UsageError(why, kUpdateUsage);

    StderrReporter reporter;
    Storage storage(QString(), reporter);
    const QString formsPath = args.positional[0];
    // Unlike --into of import-csv, the file must already exist here, since there has to be a form
    // to update. ReportMissing prints its own message, so nothing is added to it.
    if (ReportMissing(formsPath, reporter) || !storage.LoadForms(formsPath, true))
        return ExitFailed;
    const QString name = args.value(QStringLiteral("--form"));
    const int index = storage.forms.FindFormByName(name.toUtf8());
    if (index < 0)
        return failure(QStringLiteral("%1 has no form called %2").arg(formsPath, name));

    // Both keys were checked above, so these lookups find an entry.
    CommandLineUpdateChoice choice(linkings.value(linking), orientations.value(orientation));
    if (!UpdateFromCsv(storage.forms.fields(index), args.value(QStringLiteral("--csv")), choice, selectFieldsBy,
                       reporter))
        return ExitFailed;
    if (!storage.SaveForms(formsPath))
        return ExitFailed;
    // Reads the form again from storage after the save, so the output shows its updated state. The
    // list holds this form alone, however many the file has.
    PrintFormsJson({storage.forms.at(index)});
    return ExitOk;
}

} // namespace

// The handlers expect arguments without the command's own name: each requires exactly one
// positional word and takes it as the file.
QList<Command> CsvCommands() {
    return {
        {QStringLiteral("import-csv"), kImportUsage, runImportCsv},
        {QStringLiteral("update-csv"), kUpdateUsage, runUpdateCsv},
    };
}
