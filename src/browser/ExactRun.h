#pragma once

#include "FillContext.h"
#include "PageModel.h"

#include <QList>

// What an algorithm does outside the page while it runs on a document: its messages and waits.
// When the document has the algorithm run again (see PageModel.h), the second run meets the
// messages and waits of the first once more; those were shown and waited already, so they are
// passed over (a question gets the answer it had), and nothing is shown while the run is known to
// have gone another way than the page.
class RunEffects : public Reporter, public Waiter {
public:
    RunEffects(Document& document, Reporter& reporter, Waiter& waiter)
        : m_document(document), m_reporter(reporter), m_waiter(waiter) {}

    void message(const QString& caption, const QString& heading, const QString& text, ReportIcon icon) override {
        if (m_document.departed() || ++m_met <= m_done.size())
            return;
        m_reporter.message(caption, heading, text, icon);
        m_done.append(false);
    }
    bool question(const QString& caption, const QString& heading, const QString& text, ReportIcon icon) override {
        if (m_document.departed())
            return false;
        if (++m_met <= m_done.size())
            return m_done.at(m_met - 1);
        m_done.append(m_reporter.question(caption, heading, text, icon));
        return m_done.last();
    }
    void wait(int milliseconds) override {
        if (m_document.departed() || ++m_met <= m_done.size())
            return;
        m_waiter.wait(milliseconds);
        m_done.append(false);
    }

    void startAgain() { m_met = 0; }

private:
    Document& m_document;
    Reporter& m_reporter;
    Waiter& m_waiter;
    QList<bool> m_done; // every effect carried out so far, in order; a question's answer
    qsizetype m_met = 0;
};

// Runs run(context) on the document until the page has done what the run foresaw (once, on a
// backend that does not work ahead of the page), or until the page cannot be worked on any more.
template <typename Run> void RunExactly(Document& document, const FillContext& context, Run run) {
    RunEffects effects(document, context.reporter, context.waiter);
    const FillContext exact{context.settings, effects, effects};
    document.beginRun();
    for (;;) {
        run(exact);
        if (document.endRun() || !document.failure().isEmpty())
            return;
        effects.startAgain();
    }
}
