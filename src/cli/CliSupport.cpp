#include "CliSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>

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
        if (!arg.startsWith(QLatin1String("--")) || arg == QLatin1String("--")) {
            out->positional << arg;
            continue;
        }
        QString name = arg;
        QString inlineValue;
        bool hasInline = false;
        if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); eq > 0) {
            name = arg.left(eq);
            inlineValue = arg.mid(eq + 1);
            hasInline = true;
        }
        if (flagOptions.contains(name) && !hasInline) {
            out->flags << name;
        } else if (valueOptions.contains(name)) {
            if (!hasInline && i + 1 >= args.size()) {
                *error = QStringLiteral("option %1 needs a value").arg(name);
                return false;
            }
            out->values[name] << (hasInline ? inlineValue : args[++i]);
        } else {
            *error = QStringLiteral("unknown option %1").arg(name);
            return false;
        }
    }
    return true;
}

QByteArray ReadPasswordLine() {
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QByteArray::fromStdString(line);
}

void PrintOut(const QByteArray& text) {
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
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
