// The reader of the page helper's answers, walked the way the DevTools backend walks them: each
// value tried as an array, null, a number and a string in turn, and skipped where nothing fits.
#include "FuzzSupport.h"
#include "JsonArrayReader.h"

#include <cstdio>

namespace {

// Reads one value; false once the reader has failed.
bool Walk(JsonArrayReader& r, int depth) {
    {
        JsonArrayReader attempt = r;
        if (depth < 64 && attempt.enter()) {
            r = attempt;
            while (!r.atArrayEnd() && r.ok()) {
                if (!Walk(r, depth + 1))
                    return false;
            }
            return r.leave();
        }
    }
    if (r.readNull())
        return true;
    {
        JsonArrayReader attempt = r;
        int number = 0;
        if (attempt.readInt(&number)) {
            r = attempt;
            return true;
        }
    }
    {
        JsonArrayReader attempt = r;
        QByteArray text;
        if (attempt.readString(&text)) {
            r = attempt;
            return true;
        }
    }
    return r.skipValue();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    JsonArrayReader r(bytes);
    if (!Walk(r, 0))
        FUZZ_CHECK(!r.ok());
    // After a failure every read fails.
    if (!r.ok()) {
        QByteArray text;
        int number = 0;
        FUZZ_CHECK(!r.enter() && !r.leave() && !r.readString(&text) && !r.readInt(&number) && !r.skipValue());
    }
    // Skipping whole answers, as a reader does with the items it does not read.
    JsonArrayReader skipping(bytes);
    while (skipping.ok() && !skipping.atArrayEnd())
        skipping.skipValue();
    return 0;
}
