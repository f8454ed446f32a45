#pragma once

#include "Browser.h"
#include "FillContext.h"
#include "OpenFormPage.h"
#include "Reporter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class Waiter;

// What the batch submit tells its progress dialog, and how it learns that the user pressed Stop.
class BatchSubmitProgress {
public:
    virtual ~BatchSubmitProgress() = default;
    // Form number k (1-based) of the n checked forms is next.
    virtual void formStarted(int k, int n, const QByteArray& name) {
        Q_UNUSED(k)
        Q_UNUSED(n)
        Q_UNUSED(name)
    }
    // Seconds left of the delay before the next form.
    virtual void countdown(int secondsLeft) { Q_UNUSED(secondsLeft) }
    virtual void formFailed(const QByteArray& name, const QString& why) {
        Q_UNUSED(name)
        Q_UNUSED(why)
    }
    virtual bool stopRequested() { return false; }
};

struct BatchSubmitForm {
    QByteArray name;
    QByteArray url;
    bool checked = false;
};

struct BatchSubmitTimings {
    int blankPauseMs = 1500; // after about:blank
    int pollMs = 200;        // between two looks at the loading state
    int loadLimitMs = 60000; // a page still loading after this is given up
};

struct BatchSubmitResult {
    bool started = false;        // a browser window was had
    bool stopped = false;        // the user pressed Stop
    QList<QByteArray> notFilled; // checked forms whose page could not be opened or loaded
    int filled = 0;
};

// The batch submit's browser steps: one browser window (a new window of a browser the program
// reaches, or a browser it starts), then for every form in list order the delay (before every form
// after the first, checked or not), about:blank, the form's url, the wait for loading and the fill
// request with fillTarget on that tab. Every wait goes through the waiter, so the window keeps
// painting; Stop is looked at between forms and during the delay.
BatchSubmitResult RunBatchSubmit(const QList<BatchSubmitForm>& forms, int delayMs, FillMode mode, BrowserSet& browsers,
                                 FillTarget& fillTarget, const std::function<void(int index, FillMode mode)>& fill,
                                 Waiter& waiter, Reporter& reporter, BatchSubmitProgress& progress,
                                 const BatchSubmitTimings& timings = BatchSubmitTimings());
