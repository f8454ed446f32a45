#pragma once

#include <QByteArray>
#include <QStringList>

// Runs bramblequill-forms as a user would, with the given standard input.
struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// An empty workingDirectory leaves the test's own; outputFile, when given, takes the standard output.
ToolResult RunTool(const QStringList& args, const QByteArray& input = {}, const QString& workingDirectory = {},
                   const QString& outputFile = {});
