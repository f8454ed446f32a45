#pragma once

#include "FileIo.h"

#include <QString>

// Icon resources the callers pass with a message or a question.
enum class ReportIcon { Message = 201, Question = 202 };

// How the lower layers talk to the user. They never open windows themselves: the desktop program
// shows its own message and question boxes, the command-line tool prints, and the tests record.
class Reporter {
public:
    virtual ~Reporter() = default;

    virtual void message(const QString& caption, const QString& heading, const QString& text,
                         ReportIcon icon = ReportIcon::Message) = 0;
    // True only when the user answered Yes.
    virtual bool question(const QString& caption, const QString& heading, const QString& text,
                          ReportIcon icon = ReportIcon::Question) = 0;

    // The common shapes: most reports have an empty heading.
    void error(const QString& text) { message(QStringLiteral("Error"), QString(), text); }
    void attention(const QString& text) { message(QStringLiteral("ATTENTION!"), QString(), text); }

    // A file that cannot be opened, read or written; errorCode is the system's error number. The
    // program's box says "File open error %d"; a reporter that can say more names the file and why.
    virtual void fileError(const QString& /*path*/, int errorCode) { error(FileOpenErrorText(errorCode)); }
};

// Stays silent and answers No; for callers that have nobody to ask.
class SilentReporter : public Reporter {
public:
    void message(const QString&, const QString&, const QString&, ReportIcon) override {}
    bool question(const QString&, const QString&, const QString&, ReportIcon) override { return false; }
};
