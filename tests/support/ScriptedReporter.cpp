/*
 * Keeps messages and questions in one list in the order they came, so a test can check them by
 * position.
 */
#include "ScriptedReporter.h"

void ScriptedReporter::message(const QString& caption, const QString& heading, const QString& text, ReportIcon icon) {
    m_reports.append({false, caption, heading, text, icon});
}

bool ScriptedReporter::question(const QString& caption, const QString& heading, const QString& text, ReportIcon icon) {
    m_reports.append({true, caption, heading, text, icon});
    // Answers are used up in the order they were queued: after a single answer(true) the first
    // question gets true and the second false.
    return m_answers.isEmpty() ? false : m_answers.takeFirst();
}

QStringList ScriptedReporter::texts() const {
    QStringList out;
    for (const Report& r : m_reports)
        out << r.text;
    return out;
}

QStringList ScriptedReporter::lines() const {
    QStringList out;
    for (const Report& r : m_reports)
        out << r.caption + QStringLiteral(": ") + r.text;
    return out;
}
