#pragma once

#include "Reporter.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>

// The tool's exit statuses.
enum ExitStatus { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

// Messages go to standard error as "caption: text"; questions are answered Yes, since a command
// stands for the user's answer. Counts the errors so that a command can fail on them.
class StderrReporter : public Reporter {
public:
    void message(const QString& caption, const QString& heading, const QString& text, ReportIcon icon) override;
    bool question(const QString& caption, const QString& heading, const QString& text, ReportIcon icon) override;
    // Names the file and the system's reason instead of the program's bare number.
    void fileError(const QString& path, int errorCode) override;
    int errorCount() const { return m_errors; }

private:
    int m_errors = 0;
};

// A command's arguments: positional words and --options, each option either a flag or taking a value.
struct ParsedArgs {
    QStringList positional;
    QMap<QString, QStringList> values; // an option given several times keeps every value
    QStringList flags;

    bool has(const QString& option) const { return flags.contains(option) || values.contains(option); }
    QString value(const QString& option, const QString& fallback = QString()) const {
        return values.contains(option) ? values.value(option).last() : fallback;
    }
};

// True, after saying so, when no file exists at the path a command was given.
bool ReportMissing(const QString& path, Reporter& reporter);

// Fails (with the reason in *error) on an unknown option or a missing value.
bool ParseArgs(const QStringList& args, const QStringList& valueOptions, const QStringList& flagOptions,
               ParsedArgs* out, QString* error);

// Reads the first line of standard input: passwords never travel on the command line, where
// other users of the machine could read them.
QByteArray ReadPasswordLine();

// Standard output, flushed: after the first failure nothing more is written.
void WriteOut(const char* data, std::size_t size);
void PrintOut(const QByteArray& text);
// The system's reason when some output could not be written (a full disk, a reader gone), else empty.
QString OutputFailure();
// Says why a command line cannot be used and how the command is called; returns ExitUsage.
int UsageError(const QString& why, const QString& usage);
void PrintError(const QString& text);

struct Command {
    QString name;
    QString usage;
    std::function<int(const QStringList& args)> run;
};

// Every command module adds its commands here (see main.cpp).
QList<Command> StorageCommands();
QList<Command> CsvCommands();
QList<Command> BrowserCommands();
