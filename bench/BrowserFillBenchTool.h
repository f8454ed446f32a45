#pragma once

#include "FormList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The tool (bramblequill-forms) as a user runs it: a whole process, from its start to its exit,
// against the benchmark's browser at its endpoint. Its data folder and forms file are its own,
// made once.
class ToolBench {
public:
    // endpoint: the tool's arguments that reach the browser (--devtools HOST:PORT, --bidi HOST:PORT).
    ToolBench(const QString& toolPath, const QStringList& endpoint);

    bool usable() const { return m_usable; }
    // Saves the form the fill runs take (as "Bench").
    bool setForm(const FormRecord& form);

    // Milliseconds for one `capture` / one `fill`; negative after having printed why it failed.
    // expectedUrl: the address the tool must report having worked on.
    double capture(const QByteArray& expectedUrl);
    double fill(const QByteArray& expectedUrl);

private:
    double run(const QStringList& arguments, const QByteArray& expectedUrl);

    QString m_tool;
    QStringList m_endpoint;
    QTemporaryDir m_home;
    QString m_formsFile;
    bool m_usable = false;
};
