#include "BatchSubmitRun.h"

#include "Waiter.h"

#include <QElapsedTimer>

namespace {

const QString kErrorCaption = QStringLiteral("Error!");

// A new window of a browser the program reaches, or else a browser of its own.
TabPtr openBatchWindow(BrowserSet& browsers, QString* error) {
    if (browsers.reach(error)) {
        for (const BrowserPtr& browser : browsers.browsers()) {
            if (!browser->isConnected())
                continue;
            if (TabPtr tab = browser->openTab("about:blank", true))
                return tab;
        }
    }
    const BrowserPtr started = browsers.startBrowser("about:blank", error);
    const QList<TabPtr> tabs = started ? started->tabs() : QList<TabPtr>();
    return tabs.isEmpty() ? nullptr : tabs.first();
}

enum class Load { Done, Failed, TimedOut };

// Waits while the tab loads, looking every pollMs, up to the limit.
Load waitWhileBusy(Tab& tab, Waiter& waiter, const BatchSubmitTimings& timings) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool ok = false;
        const bool busy = tab.isBusy(&ok);
        if (!ok)
            return Load::Failed;
        if (!busy)
            return Load::Done;
        if (clock.elapsed() >= timings.loadLimitMs)
            return Load::TimedOut;
        waiter.wait(timings.pollMs);
    }
}

// The delay, in steps of at most a second so that the countdown moves and Stop is seen.
bool waitDelay(int delayMs, Waiter& waiter, BatchSubmitProgress& progress) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (progress.stopRequested())
            return false;
        const qint64 left = delayMs - clock.elapsed();
        if (left <= 0)
            return true;
        progress.countdown(int((left + 999) / 1000));
        waiter.wait(int(qMin<qint64>(left, 1000)));
    }
}

} // namespace

BatchSubmitResult RunBatchSubmit(const QList<BatchSubmitForm>& forms, int delayMs, FillMode mode, BrowserSet& browsers,
                                 FillTarget& fillTarget, const std::function<void(int index, FillMode mode)>& fill,
                                 Waiter& waiter, Reporter& reporter, BatchSubmitProgress& progress,
                                 const BatchSubmitTimings& timings) {
    BatchSubmitResult result;
    QString error;
    const TabPtr tab = openBatchWindow(browsers, &error);
    if (!tab) {
        reporter.message(kErrorCaption, QString(),
                         QStringLiteral("Couldn't open the browser.") +
                             (error.isEmpty() ? QString() : QStringLiteral("\n") + error));
        return result;
    }
    result.started = true;
    int checkedCount = 0;
    for (const BatchSubmitForm& form : forms)
        checkedCount += form.checked ? 1 : 0;

    int k = 0;
    for (int j = 0; j < forms.size(); ++j) {
        // The delay comes before every form after the first, checked or not, as users of the
        // batch have always timed their runs by it.
        if (j > 0 && !waitDelay(delayMs, waiter, progress)) {
            result.stopped = true;
            break;
        }
        const BatchSubmitForm& form = forms.at(j);
        if (!form.checked)
            continue;
        if (progress.stopRequested()) {
            result.stopped = true;
            break;
        }
        progress.formStarted(++k, checkedCount, form.name);
        const auto failed = [&](const QString& why) {
            result.notFilled.append(form.name);
            progress.formFailed(form.name, why);
        };
        if (waitWhileBusy(*tab, waiter, timings) == Load::Failed || !tab->navigate("about:blank")) {
            reporter.message(kErrorCaption, QString(), QStringLiteral("Couldn't open selected url."));
            failed(QStringLiteral("Couldn't open selected url."));
            break; // the window is gone: no later form can be opened either
        }
        waiter.wait(timings.blankPauseMs);
        if (!tab->navigate(form.url)) {
            reporter.message(kErrorCaption, QString(), QStringLiteral("Couldn't open selected url."));
            fillTarget.clear();
            failed(QStringLiteral("Couldn't open selected url."));
            continue;
        }
        fillTarget.window = 0;
        fillTarget.tab = tab;
        const Load load = waitWhileBusy(*tab, waiter, timings);
        if (load == Load::Failed) {
            reporter.message(kErrorCaption, QString(), QStringLiteral("Error."));
            failed(QStringLiteral("Error."));
            continue;
        }
        if (load == Load::TimedOut) {
            // A page that never finishes loading is not filled; the batch goes on with the next form.
            failed(QStringLiteral("The page did not finish loading."));
            continue;
        }
        fill(j, mode);
        ++result.filled;
    }
    fillTarget.clear();
    return result;
}
