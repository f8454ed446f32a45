#pragma once

#include "FillContext.h"
#include "PageModel.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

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
        if (held() || m_document.departed() || ++m_met <= m_done.size())
            return;
        m_reporter.message(caption, heading, text, icon);
        m_done.append(false);
    }
    bool question(const QString& caption, const QString& heading, const QString& text, ReportIcon icon) override {
        if (held() || m_document.departed())
            return false;
        if (++m_met <= m_done.size())
            return m_done.at(m_met - 1);
        m_done.append(m_reporter.question(caption, heading, text, icon));
        return m_done.last();
    }
    void wait(int milliseconds) override {
        if (held() || m_document.departed() || ++m_met <= m_done.size())
            return;
        m_waiter.wait(milliseconds);
        m_done.append(false);
    }

    void startAgain() { m_met = 0; }
    // While held, nothing is shown or waited for: the run is only noted to have met something.
    void hold(bool held) { m_held = held; }
    bool metWhileHeld() const { return m_metWhileHeld; }

private:
    bool held() {
        m_metWhileHeld = m_metWhileHeld || m_held;
        return m_held;
    }

    bool m_held = false;
    bool m_metWhileHeld = false;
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

// Runs of the documents of one page in the order of a fill that waits for every step, each as
// RunExactly runs it; where the backend allows (see runAheadKey() in PageModel.h), a run goes to the
// page without waiting for its answer and the next one is worked out meanwhile. The page carries
// out each only after the one before it was carried out whole; the first that was not is run again
// here as RunExactly would, and so is every one after it. A run that shows a message, asks or waits
// while runs before it are under way starts again once they are done, so that what the user sees
// comes in its order.
class ExactRuns {
public:
    using Run = std::function<void(const FillContext&)>;
    // Takes in a run the page has carried out; false to stop there.
    using Done = std::function<bool()>;

    explicit ExactRuns(const FillContext& context);
    ~ExactRuns();
    ExactRuns(const ExactRuns&) = delete;
    ExactRuns& operator=(const ExactRuns&) = delete;

    // False once a run's done has said to stop (this run's, or one's before it).
    bool run(Document& document, Run run, Done done);
    // Waits for every run under way; false as run() is.
    bool finish();

private:
    struct Pending;
    bool complete(Pending& pending, bool carriedOut);
    void stop();

    const FillContext& m_context;
    std::vector<std::unique_ptr<Pending>> m_pending; // under way, in order
    QString m_key;
    QString m_fill; // names this fill's runs on the page
    int m_runs = 0;
    bool m_stopped = false;
};
