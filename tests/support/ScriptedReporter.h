#pragma once

#include "Reporter.h"

#include <QList>
#include <QString>

// Records every message and question, and answers questions from a queue (No once it runs dry),
// so that a test can say "the third box said X".
class ScriptedReporter : public Reporter {
public:
    struct Report {
        bool isQuestion = false;
        QString caption;
        QString heading;
        QString text;
        ReportIcon icon = ReportIcon::Message;
    };

    void message(const QString& caption, const QString& heading, const QString& text, ReportIcon icon) override;
    bool question(const QString& caption, const QString& heading, const QString& text, ReportIcon icon) override;

    void answer(bool yes) { m_answers.append(yes); }

    const QList<Report>& reports() const { return m_reports; }
    int count() const { return int(m_reports.size()); }
    QStringList texts() const;
    // "caption: text" of every report, for compact assertions.
    QStringList lines() const;
    void clear() { m_reports.clear(); }

private:
    QList<Report> m_reports;
    QList<bool> m_answers;
};
