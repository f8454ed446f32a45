#pragma once

#include "Browser.h"

#include <QByteArray>
#include <QString>

class TestHttpServer;

// The body of the live-browser fill benchmarks, whatever protocol reaches the browser: the pages
// (1,000 fields in one document and 10 frames of 100, quiet and with the listeners of real pages),
// and capture and fill by the program against a floor measured the same way on the same browser.
class FillBenchBackend {
public:
    virtual ~FillBenchBackend() = default;

    virtual Browser& browser() = 0;
    // The floor: milliseconds for finding the frames, a world of its own per frame and one script
    // per frame, as a hot key on a freshly loaded page pays for them.
    virtual double floor(const TabPtr& tab, const QString& script) = 0;
    virtual void closeTab(const TabPtr& tab) = 0;
    // After the row of a quiet page, for a peer to show its figure beside ours.
    virtual void afterQuietRow(const QByteArray& path, const QByteArray& url, double fill, double fillNoClick) {
        (void)path, (void)url, (void)fill, (void)fillNoClick;
    }
};

// The floor's scripts: one reads every field as capture needs it, one writes every field with the
// events a fill sends.
extern const QString kFloorRead;
extern const QString kFloorWrite;

// Serves the benchmark's pages on server, whose address is origin.
void serveFillBenchPages(TestHttpServer& server, const QByteArray& origin);

// Measures every page (BQ_BENCH_ONLY=/path.html: one) and prints a row of medians for each.
void runFillBench(FillBenchBackend& backend, const QByteArray& origin, int runs);
