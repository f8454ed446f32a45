/*
 * Runs the forms tool once and collects its exit code and both output streams.
 */
#include "CliTestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

ToolResult RunTool(const QStringList& args, const QByteArray& input, const QString& workingDirectory,
                   const QString& outputFile) {
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(QStringLiteral(BQ_FORMS_TOOL), args);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    // Gives the tool end of file, without which reading standard input to its end would never
    // finish.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    // -1 stands for a crash, where exitCode() means nothing.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}
