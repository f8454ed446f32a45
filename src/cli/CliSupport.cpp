/*
 * Gives the commands their common ground: splitting arguments, reporting on standard error,
 * reading a password with echo off, and writing results to standard output. Failures come back as
 * return values or go through a Reporter, and the command turns them into an exit status.
 * File-wide state falls into two groups: the terminal modes and previous signal actions, shared by
 * HiddenTyping and the signal handler, and the first output error, which WriteOut records and
 * OutputFailure turns into text.
 */
#include "CliSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <pthread.h>
#include <string>
#include <termios.h>
#include <unistd.h>

// The exact caption "Error" is what raises the count behind errorCount(); other captions are
// printed uncounted. Caption "Error", heading "a" and text "b" print as "Error (a): b", and an
// empty heading drops the brackets.
void StderrReporter::message(const QString& caption, const QString& heading, const QString& text, ReportIcon) {
    if (caption == QLatin1String("Error"))
        ++m_errors;
    QString line = caption;
    if (!heading.isEmpty())
        line += QStringLiteral(" (") + heading + QLatin1Char(')');
    PrintError(line + QStringLiteral(": ") + text);
}

bool StderrReporter::question(const QString& caption, const QString& heading, const QString& text, ReportIcon icon) {
    message(caption, heading, text + QStringLiteral(" [answered Yes]"), icon);
    return true;
}

void StderrReporter::fileError(const QString& path, int errorCode) {
    error(FileOpenErrorText(path, errorCode));
}

bool ReportMissing(const QString& path, Reporter& reporter) {
    if (QFileInfo::exists(path))
        return false;
    reporter.fileError(path, ENOENT);
    return true;
}

bool ParseArgs(const QStringList& args, const QStringList& valueOptions, const QStringList& flagOptions,
               ParsedArgs* out, QString* error) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A lone "--" is kept as a positional word and does not end option parsing: a later "--x"
        // is still read as an option. Words with a single dash are positional too.
        if (!arg.startsWith(QLatin1String("--")) || arg == QLatin1String("--")) {
            out->positional << arg;
            continue;
        }
        QString name = arg;
        QString inlineValue;
        bool hasInline = false;
        // Splits at the first "=", so "--rename=a=b" gives the name "--rename" and the value
        // "a=b".
        if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); eq > 0) {
            name = arg.left(eq);
            inlineValue = arg.mid(eq + 1);
            hasInline = true;
        }
        // A flag with a value attached, such as "--typed=1", fails this test and is reported as
        // unknown unless the name is also a value option.
        if (flagOptions.contains(name) && !hasInline) {
            out->flags << name;
        } else if (valueOptions.contains(name)) {
            if (!hasInline && i + 1 >= args.size()) {
                *error = QStringLiteral("option %1 needs a value").arg(name);
                return false;
            }
            // The next argument is consumed whatever it looks like, so "--title --typed" makes
            // "--typed" the title. The check above keeps the advanced index in range.
            out->values[name] << (hasInline ? inlineValue : args[++i]);
        } else {
            *error = QStringLiteral("unknown option %1").arg(name);
            return false;
        }
    }
    return true;
}

namespace {

// While a password is typed on a terminal, echo is off. Whatever ends the tool meanwhile, the
// terminal must get its mode back: the handlers below restore it, then let the signal do what it
// would have done. A stop (Ctrl+Z) comes back here on SIGCONT, and echo goes off again.
constexpr int kTerminalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
constexpr int kSignalCount = int(sizeof(kTerminalSignals) / sizeof(kTerminalSignals[0]));

// These are globals because a signal handler is given nothing but the signal number. The value -1
// means no terminal is held, which makes the destructor do nothing when the constructor gave up
// early.
int g_terminal = -1;
termios g_shown{};
termios g_hidden{};
struct sigaction g_previous[kSignalCount];
bool g_handled[kSignalCount];

extern "C" void restoreTerminalThenRaise(int signal) {
    const int savedErrno = errno;
    int k = 0;
    while (k < kSignalCount && kTerminalSignals[k] != signal)
        ++k;
    tcsetattr(g_terminal, TCSANOW, &g_shown);
    struct sigaction ours;
    // The signal is blocked while its own handler runs, so raise() leaves it pending until the
    // unblocking below. The previous action must be in place by then, or this handler would be
    // entered again instead.
    sigaction(signal, &g_previous[k], &ours);
    raise(signal);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr); // the signal acts here: the tool ends or stops
    // Still running: a stop ended, or a handler from before returned. The password is still typed.
    sigaction(signal, &ours, nullptr);
    tcsetattr(g_terminal, TCSANOW, &g_hidden);
    errno = savedErrno;
}

// Holds echo off for the lifetime of the object. Its state lives in the globals above, so two
// objects must not exist at once: the second would overwrite the saved mode and signal actions of
// the first.
class HiddenTyping {
public:
    explicit HiddenTyping(int terminal) {
        if (tcgetattr(terminal, &g_shown) != 0)
            return;
        // The terminal and both modes are filled in before the handlers are installed, because a
        // signal may arrive right after that and the handler reads all three.
        g_terminal = terminal;
        g_hidden = g_shown;
        g_hidden.c_lflag &= ~tcflag_t(ECHO | ECHONL);
        struct sigaction ours {};
        ours.sa_handler = restoreTerminalThenRaise;
        sigemptyset(&ours.sa_mask);
        // Lets the read that waits for the password carry on after a stop and continue, instead of
        // failing with EINTR.
        ours.sa_flags = SA_RESTART;
        for (int k = 0; k < kSignalCount; ++k) {
            // A signal ignored from the start (nohup) stays ignored.
            g_handled[k] = sigaction(kTerminalSignals[k], nullptr, &g_previous[k]) == 0 &&
                           g_previous[k].sa_handler != SIG_IGN && sigaction(kTerminalSignals[k], &ours, nullptr) == 0;
        }
        // TCSAFLUSH also discards input that was typed but not yet read, so the password has to be
        // typed after this point.
        m_active = tcsetattr(terminal, TCSAFLUSH, &g_hidden) == 0;
    }
    ~HiddenTyping() {
        if (g_terminal < 0)
            return;
        tcsetattr(g_terminal, TCSANOW, &g_shown);
        for (int k = 0; k < kSignalCount; ++k) {
            if (g_handled[k])
                sigaction(kTerminalSignals[k], &g_previous[k], nullptr);
        }
        g_terminal = -1;
    }
    HiddenTyping(const HiddenTyping&) = delete;
    HiddenTyping& operator=(const HiddenTyping&) = delete;

    bool active() const { return m_active; }

private:
    bool m_active = false;
};

std::string readLine() {
    std::string line;
    std::getline(std::cin, line);
    return line;
}

} // namespace

QByteArray ReadPasswordLine() {
    std::string line;
    if (isatty(STDIN_FILENO)) {
        HiddenTyping hidden(STDIN_FILENO);
        // Asked once echo is off, so that nothing typed after the prompt shows.
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
        line = readLine();
        if (hidden.active())
            std::fputs("\n", stderr); // the Enter that was not echoed
    } else {
        line = readLine();
    }
    // getline removes just the "\n", so a line ending in "\r\n" still carries one "\r" here. End
    // of input without text gives an empty password, the same as an empty line.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QByteArray::fromStdString(line);
}

namespace {
int g_outputError = 0;
}

void WriteOut(const char* data, std::size_t size) {
    if (g_outputError)
        return;
    // Zero in g_outputError means success, so a failure that left errno at zero is recorded as
    // EIO.
    if (std::fwrite(data, 1, size, stdout) != size || std::fflush(stdout) != 0)
        g_outputError = errno ? errno : EIO;
}

void PrintOut(const QByteArray& text) {
    WriteOut(text.constData(), std::size_t(text.size()));
}

QString OutputFailure() {
    return g_outputError ? QString::fromLocal8Bit(std::strerror(g_outputError)) : QString();
}

int UsageError(const QString& why, const QString& usage) {
    PrintError(QStringLiteral("bramblequill-forms: ") + why);
    PrintError(QStringLiteral("usage: bramblequill-forms ") + usage);
    return ExitUsage;
}

void PrintError(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}
