// The batch submit's browser steps on a real browser of each backend: one window, each checked
// form's page in turn, the delay before every form after the first, and Stop.
#include "BatchSubmitRun.h"
#include "ChromiumBrowserSet.h"
#include "EventLoopWaiter.h"
#include "FillDocument.h"
#include "FirefoxBrowserSet.h"
#include "LiveBackend.h"
#include "ScriptedReporter.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stands between the run and the test: each form that starts leaves a line such as "2/3 form1",
// and a test that sets stop has the run find it at its next stopRequested().
struct RecordingProgress : BatchSubmitProgress {
    QStringList started;
    bool stop = false;
    void formStarted(int k, int n, const QByteArray& name) override {
        started << QStringLiteral("%1/%2 %3").arg(k).arg(n).arg(QString::fromUtf8(name));
    }
    bool stopRequested() override { return stop; }
};

// The batch on a browser set of one backend, which starts the batch's browser itself.
class BatchSubmitTest : public LiveTest {
protected:
    // Makes the browser set for the backend under test and three pages, each with a record that
    // fills its field "q". Every form submits to an address of its own, "/done0" to "/done2", so
    // the recorded requests tell which pages were submitted and in what order.
    void SetUp() override {
        if (GetParam() == Backend::Firefox)
            set = std::make_unique<FirefoxBrowserSet>(QStringList(), data.path(), QStringLiteral("firefox-esr"));
        else
            set = std::make_unique<ChromiumBrowserSet>(BrowserConfig{QStringLiteral("chromium"), {}}, data.path());
        set->setHeadless(true);
        set->setEndpointsEnabled(false);
        timings.blankPauseMs = 100;
        timings.pollMs = 50;
        timings.loadLimitMs = 3000;
        for (int k = 0; k < 3; ++k) {
            const QByteArray n = QByteArray::number(k);
            const QByteArray url = LiveBackend::page(
                "/batch" + n + ".html", "<html><head><title>Batch " + n + "</title></head><body><form action=\"/done" +
                                            n + "\"><input name=\"q\"><input type=\"submit\"></form></body></html>");
            FormRecord form;
            form.name = "form" + n;
            form.url = url;
            form.fields = {FormField{"text", "q", "value" + n, {}, -1, ""}};
            records.append(form);
        }
        settings.fillSubmitDelayMs = 0;
    }
    void TearDown() override { set->closeStarted(); }

    // Form j is checked if checked holds true at j; value() gives false for places beyond the end
    // of a shorter list.
    BatchSubmitResult run(const QList<bool>& checked, int delayMs) {
        QList<BatchSubmitForm> forms;
        for (int j = 0; j < records.size(); ++j)
            forms.append({records.at(j).name, records.at(j).url, checked.value(j)});
        // The run calls this for a form whose page is up and expects the tab in fillTarget. A
        // failed ASSERT returns from this lambda alone: the test is marked as failed, but the run
        // goes on.
        const auto fill = [this](int j, FillMode mode) {
            fillTimes.append(clock.elapsed());
            ASSERT_TRUE(fillTarget.tab);
            DocumentPtr document = fillTarget.tab->document();
            ASSERT_TRUE(document);
            const FillContext context{settings, reporter, waiter};
            FillDocument(*document, records.at(j), mode, context);
            document->flush();
            // Set after the fill, so the first form is still submitted and the run meets the
            // request to stop before the next one.
            if (stopAfterFirst)
                progress.stop = true;
        };
        // The times in fillTimes count from here.
        clock.start();
        return RunBatchSubmit(forms, delayMs, FillModeFillSubmit, *set, fillTarget, fill, waiter, reporter, progress,
                              timings);
    }
    // The forms submit by GET, so the value is part of the path, as in "/done1?q=value1". The
    // server's list also holds the requests of earlier tests, so each test notes the size before
    // its run and looks only at what follows.
    QList<QByteArray> submissions() const {
        QList<QByteArray> out;
        for (const TestHttpServer::Request& r : LiveBackend::a().requests())
            if (r.path.startsWith("/done"))
                out << r.path;
        return out;
    }

    QTemporaryDir data;
    std::unique_ptr<BrowserSet> set;
    FillTarget fillTarget;
    EventLoopWaiter waiter;
    ScriptedReporter reporter;
    RecordingProgress progress;
    BatchSubmitTimings timings;
    AppSettings settings;
    QList<FormRecord> records;
    QElapsedTimer clock;
    QList<qint64> fillTimes;
    bool stopAfterFirst = false;
};

} // namespace

TEST_P(BatchSubmitTest, EachCheckedFormsPageReceivesItsSubmissionInOrder) {
    const qsizetype before = submissions().size();
    const BatchSubmitResult result = run({true, true, true}, 0);
    ASSERT_TRUE(result.started) << reporter.lines().join('\n').toStdString();
    EXPECT_EQ(result.filled, 3);
    EXPECT_TRUE(result.notFilled.isEmpty());
    EXPECT_EQ(progress.started, QStringList({"1/3 form0", "2/3 form1", "3/3 form2"}));
    // The last submission can still be on its way when the run returns, so it is waited for.
    ASSERT_TRUE(LiveBackend::waitUntil([&] { return submissions().size() >= before + 3; }, 5000));
    EXPECT_EQ(submissions().mid(before), QList<QByteArray>({"/done0?q=value0", "/done1?q=value1", "/done2?q=value2"}));
    EXPECT_FALSE(fillTarget.isSet());
    EXPECT_EQ(reporter.count(), 0);
}

TEST_P(BatchSubmitTest, OnlyTheLastFormCheckedStillWaitsTheDelayBeforeEachEarlierForm) {
    const qsizetype before = submissions().size();
    const BatchSubmitResult result = run({false, false, true}, 1000);
    EXPECT_EQ(result.filled, 1);
    ASSERT_EQ(fillTimes.size(), 1);
    // Two forms stand before the checked one and each brings its delay although it is skipped: 2 *
    // 1000 ms. The progress line counts checked forms only, hence "1/1".
    EXPECT_GE(fillTimes.at(0), 2000);
    EXPECT_EQ(progress.started, QStringList({"1/1 form2"}));
    ASSERT_TRUE(LiveBackend::waitUntil([&] { return submissions().size() > before; }, 5000));
    EXPECT_EQ(submissions().mid(before), QList<QByteArray>({"/done2?q=value2"}));
}

TEST_P(BatchSubmitTest, StopAfterTheFirstFormSubmitsNoMore) {
    const qsizetype before = submissions().size();
    stopAfterFirst = true;
    const BatchSubmitResult result = run({true, true, true}, 300);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.filled, 1);
    // A second form would have started after its delay of 300 ms, so a full second without another
    // request shows that the run has ended.
    LiveBackend::waitMs(1000);
    EXPECT_EQ(submissions().mid(before), QList<QByteArray>({"/done0?q=value0"}));
}

TEST_P(BatchSubmitTest, APageThatNeverLoadsIsGivenUpAndTheBatchGoesOn) {
    // The server never finishes this page, so the form ends up in notFilled by name, while the
    // forms before and after it are submitted.
    records[1].url = LiveBackend::originA() + "/never";
    const qsizetype before = submissions().size();
    const BatchSubmitResult result = run({true, true, true}, 0);
    EXPECT_EQ(result.notFilled, QList<QByteArray>({"form1"}));
    EXPECT_EQ(result.filled, 2);
    ASSERT_TRUE(LiveBackend::waitUntil([&] { return submissions().size() >= before + 2; }, 5000));
    EXPECT_EQ(submissions().mid(before), QList<QByteArray>({"/done0?q=value0", "/done2?q=value2"}));
}

INSTANTIATE_LIVE_TESTS(BatchSubmitTest);
