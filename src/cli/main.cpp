// bramblequill-forms: the forms file, the settings file and the browser from the command line,
// for people who script their backups or move forms between machines.

#include "CliSupport.h"
#include "ProgramVersion.h"

#include <QCoreApplication>

namespace {

// Each command module contributes its commands here.
QList<Command> allCommands() {
    QList<Command> commands;
    commands += StorageCommands();
    commands += CsvCommands();
    commands += BrowserCommands();
    return commands;
}

void printUsage(const QList<Command>& commands, bool asked) {
    QString text = QStringLiteral("usage: bramblequill-forms COMMAND ...\n");
    for (const Command& c : commands)
        text += QStringLiteral("  ") + c.usage + QLatin1Char('\n');
    text += QStringLiteral("Output is JSON on standard output; passwords are read from standard input.");
    if (asked)
        PrintOut(text.toUtf8() + '\n');
    else
        PrintError(text);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QList<Command> commands = allCommands();
    if (args.isEmpty()) {
        printUsage(commands, false);
        return ExitUsage;
    }
    const QString name = args.takeFirst();
    // Output that could not be written (a full disk, a reader gone) fails the command.
    const auto finished = [](int status) {
        const QString failure = OutputFailure();
        if (failure.isEmpty())
            return status;
        PrintError(QStringLiteral("bramblequill-forms: the output could not be written: ") + failure);
        return status == ExitOk ? int(ExitFailed) : status;
    };
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        printUsage(commands, true);
        return finished(ExitOk);
    }
    if (name == QLatin1String("--version")) {
        PrintOut("bramblequill-forms " BQ_VERSION_TEXT "\n");
        return finished(ExitOk);
    }
    for (const Command& c : commands) {
        if (c.name == name)
            return finished(c.run(args));
    }
    PrintError(QStringLiteral("bramblequill-forms: unknown command ") + name);
    printUsage(commands, false);
    return ExitUsage;
}
