#pragma once

#include "Browser.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TestHttpServer;

// The body of the live-browser fill benchmarks, whatever protocol reaches the browser: the pages
// (1,000 fields in one document and 10 frames of 100, quiet and with the listeners of real pages),
// and capture and fill by the program, by the tool as whole processes and by a peer, against a
// floor measured the same way on the same browser.
class FillBenchBackend {
public:
    virtual ~FillBenchBackend() = default;

    virtual Browser& browser() = 0;
    // The floor: milliseconds for finding the frames, a world of its own per frame and one script
    // per frame, as a hot key on a freshly loaded page pays for them. answered, when given, gets the
    // numbers the script answered in every frame added up.
    virtual double floor(const TabPtr& tab, const QString& script, int* answered = nullptr) = 0;
    virtual void closeTab(const TabPtr& tab) = 0;
    // The tool's arguments that reach this browser (--devtools HOST:PORT); empty, with why, when the
    // tool cannot reach it beside the benchmark.
    virtual QStringList toolEndpoint(QString* why) = 0;
    // Around each run of the tool: a browser that allows one automation session at a time lets the
    // benchmark's go before (true when it did) and takes it up again after, and tab is then the same
    // tab reached anew.
    virtual bool yieldToTool(TabPtr& tab) {
        (void)tab;
        return false;
    }
    virtual void resumeAfterTool(TabPtr& tab) { (void)tab; }
    // A peer filling the same fields one by one on the page at url: milliseconds, 0 when not measured.
    virtual double peerFill(const QByteArray& url) {
        (void)url;
        return 0;
    }
};

// Serves the benchmark's pages on server, whose address is origin.
void serveFillBenchPages(TestHttpServer& server, const QByteArray& origin);

// Measures every page (BQ_BENCH_ONLY=/path.html: one) and prints a row of medians for each, under
// a heading that starts with browserName. withTool: the tool's columns too, where it can reach the
// browser.
void runFillBench(FillBenchBackend& backend, const QByteArray& origin, const QString& browserName, int runs,
                  bool withTool);
