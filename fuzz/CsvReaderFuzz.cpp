// The CSV reader over a file's bytes, with both header formats.
#include "CsvReader.h"
#include "FuzzSupport.h"

#include <QBuffer>
#include <cstdio>

namespace {

void ReadAll(const QByteArray& bytes, CsvHeaderFormat format) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CsvReader reader(buffer);
    QList<QByteArray> cells;
    qint64 line = 0;
    if (reader.readHeader(cells, format)) {
        if (format == CsvHeaderFormat::Typed) {
            for (const QByteArray& cell : cells)
                SplitTypedHeaderCell(cell);
        }
        while (reader.ReadCsvRecord(cells)) {
            // Every record takes at least one line of its own.
            FUZZ_CHECK(reader.lineNumber() > line);
            line = reader.lineNumber();
        }
    }
    FUZZ_CHECK(reader.error() != CsvReadError::ReadFailed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = FuzzBytes(data, size);
    ReadAll(bytes, CsvHeaderFormat::Plain);
    ReadAll(bytes, CsvHeaderFormat::Typed);
    return 0;
}
