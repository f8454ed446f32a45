#include "ExactRun.h"

#include <QRandomGenerator>
#include <algorithm>

// A run sent and not yet taken in, with what running it again needs.
struct ExactRuns::Pending {
    Document* document;
    Run run;
    Done done;
    std::unique_ptr<RunEffects> effects;
    QString id; // the page's name for it
    const AppSettings& settings;
    FillContext context() const { return FillContext{settings, *effects, *effects}; }
};

ExactRuns::ExactRuns(const FillContext& context)
    : m_context(context), m_fill(QString::number(QRandomGenerator::global()->generate64(), 36) + QLatin1Char('.')) {}

ExactRuns::~ExactRuns() {
    stop();
}

bool ExactRuns::run(Document& document, Run run, Done done) {
    if (m_stopped) {
        return false;
    }
    const QString key = document.runAheadKey();
    // A document has one run at a time: a second one (its submit after its fill) waits for the first.
    const bool ownUnderWay = std::any_of(m_pending.begin(), m_pending.end(),
                                         [&document](const auto& pending) { return pending->document == &document; });
    if (!m_pending.empty() && (key != m_key || ownUnderWay) && !finish()) {
        return false;
    }
    if (key.isEmpty()) {
        RunExactly(document, m_context, run);
        return done();
    }
    auto pending = std::unique_ptr<Pending>(new Pending{
        &document, std::move(run), std::move(done),
        std::make_unique<RunEffects>(document, m_context.reporter, m_context.waiter), QString(), m_context.settings});
    const bool behind = !m_pending.empty();
    // The first run under way shows what it meets at once, and lets the page show what it wrote
    // before that; one behind others holds everything back until it knows whether it can go ahead.
    pending->effects->hold(behind);
    if (behind) {
        document.beginRunAhead();
    } else {
        document.beginRun();
    }
    pending->run(pending->context());
    pending->effects->hold(false);
    if (pending->effects->metWhileHeld()) {
        // What it shows or waits for comes after the runs before it, as the page has them.
        document.dropRun();
        if (!finish()) {
            return false;
        }
        RunExactly(document, m_context, pending->run);
        return pending->done();
    }
    pending->id = m_fill + QString::number(++m_runs);
    if (!document.endRunAhead(behind ? m_pending.back()->id : QString(), pending->id)) {
        if (!finish()) {
            document.dropRun();
            return false;
        }
        return complete(*pending, document.endRun());
    }
    m_key = key;
    m_pending.push_back(std::move(pending));
    return true;
}

bool ExactRuns::complete(Pending& pending, bool carriedOut) {
    while (!carriedOut && pending.document->failure().isEmpty()) {
        pending.effects->startAgain();
        pending.run(pending.context());
        carriedOut = pending.document->endRun();
    }
    if (!pending.done()) {
        m_stopped = true;
    }
    return !m_stopped;
}

bool ExactRuns::finish() {
    while (!m_pending.empty() && !m_stopped) {
        const std::unique_ptr<Pending> pending = std::move(m_pending.front());
        m_pending.erase(m_pending.begin());
        complete(*pending, pending->document->finishRunAhead());
    }
    stop();
    return !m_stopped;
}

void ExactRuns::stop() {
    // Runs behind one that stopped the fill are taken in and forgotten: the page carried them out
    // only if the one before them was carried out whole.
    for (const auto& pending : m_pending) {
        pending->document->finishRunAhead();
        pending->document->dropRun();
    }
    m_pending.clear();
}
