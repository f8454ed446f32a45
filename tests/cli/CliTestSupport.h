#pragma once

#include <QByteArray>
#include <QStringList>

// Runs bramblequill-forms as a user would, with the given standard input.
struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolResult RunTool(const QStringList& args, const QByteArray& input = {});
