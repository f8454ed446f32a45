/*
 * Turns the settings record into bytes and back. Both directions run the same VisitSettingsFields,
 * one with a visitor that writes each field and one with a visitor that assigns it, so the field
 * order cannot differ between them. A wrong header is refused before any field is read.
 */
#include "SettingsCodec.h"

#include "ByteStream.h"

const QByteArray kSettingsHeaderText = QByteArrayLiteral("Bramblequill settings.dat 4.5");

namespace {

constexpr qsizetype kHeaderSize = 30;
constexpr qint32 kMinSplitterPosition = 180;

struct FieldWriter {
    ByteWriter w;
    void i32(const char*, qint32 v) { w.i32(v); }
    void u32(const char*, quint32 v) { w.u32(v); }
    void byte(const char*, bool v) { w.byte(v); }
    void string(const char*, const QByteArray& v) { w.string(v); }
};

struct FieldReader {
    // A reference, so that DecodeSettings can ask the same reader afterwards whether the reads
    // succeeded.
    ByteReader& r;
    void i32(const char*, qint32& v) { v = r.i32(); }
    void u32(const char*, quint32& v) { v = r.u32(); }
    void byte(const char*, bool& v) { v = r.byte(); }
    void string(const char*, QByteArray& v) { v = r.string(); }
};

} // namespace

QByteArray EncodeSettings(const AppSettings& settings) {
    FieldWriter out;
    out.w.raw(kSettingsHeaderText);
    // The text has 29 bytes, so one zero byte follows; DecodeSettings accepts the header only with
    // it.
    out.w.raw(QByteArray(kHeaderSize - kSettingsHeaderText.size(), '\0'));
    VisitSettingsFields(out, settings);
    return out.w.data();
}

SettingsDecodeResult DecodeSettings(const QByteArray& data, AppSettings* settings) {
    // The header compares as a zero-terminated text within its 30 bytes.
    if (data.size() < kHeaderSize || !data.startsWith(kSettingsHeaderText) ||
        data.at(kSettingsHeaderText.size()) != '\0')
        return SettingsDecodeResult::WrongHeader;
    ByteReader r(data);
    r.skip(kHeaderSize);
    AppSettings read = *settings;
    FieldReader in{r};
    VisitSettingsFields(in, read);
    if (!r.ok())
        return SettingsDecodeResult::Truncated;
    read.splitterPosition = std::max(read.splitterPosition, kMinSplitterPosition);
    *settings = read;
    return SettingsDecodeResult::Ok;
}
