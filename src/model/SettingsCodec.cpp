#include "SettingsCodec.h"

#include "ByteStream.h"

const QByteArray kSettingsHeaderText = QByteArrayLiteral("Bramblequill settings.dat 4.5");

namespace {

constexpr qsizetype kHeaderSize = 30;
constexpr qint32 kMinSplitterPosition = 180;

// Writes or reads every field in file order; one table keeps the two directions in step.
template <typename Io, typename Settings>
void visitFields(Io& io, Settings& s) {
    io.i32(s.windowLeft);
    io.i32(s.windowTop);
    io.i32(s.windowWidth);
    io.i32(s.windowHeight);
    io.i32(s.windowShowState);
    io.i32(s.splitterPosition);
    io.byte(s.startWithWindows);
    io.byte(s.protectWithPassword);
    io.byte(s.fillOnlyEmptyFields);
    io.byte(s.nameFromIdIfEmpty);
    io.byte(s.idFromNameIfEmpty);
    io.byte(s.useOnClickMethod);
    io.i32(s.pageIdentification);
    io.i32(s.selectFieldsBy);
    io.i32(s.defaultFillAction);
    io.i32(s.defaultFieldsLinking);
    io.i32(s.afterGoAction);
    io.byte(s.minimizeAfterGo);
    io.byte(s.sortFormsByName);
    io.string(s.protectPasswordHash);
    io.byte(s.fullDropDownList);
    io.i32(s.reservedA);
    io.u32(s.hotKeySave);
    io.u32(s.hotKeyFill);
    io.u32(s.hotKeyFillSubmit);
    io.i32(s.fillSubmitDelayMs);
    io.i32(s.batchDelaySeconds);
    io.i32(s.generatorLength);
    io.byte(s.generatorLetters);
    io.byte(s.generatorCapitals);
    io.byte(s.generatorDigits);
    io.i32(s.reservedB);
    io.byte(s.formsEncryption);
    io.byte(s.useCurrentForm);
    io.string(s.saltVerifier);
    io.string(s.saltKey);
    io.string(s.saltIv);
    io.string(s.passwordVerifier);
    io.i32(s.seedVerifier);
    io.i32(s.seedKey);
    io.i32(s.seedIv);
}

struct FieldWriter {
    ByteWriter w;
    void i32(qint32 v) { w.i32(v); }
    void u32(quint32 v) { w.u32(v); }
    void byte(bool v) { w.byte(v); }
    void string(const QByteArray& v) { w.string(v); }
};

struct FieldReader {
    ByteReader& r;
    void i32(qint32& v) { v = r.i32(); }
    void u32(quint32& v) { v = r.u32(); }
    void byte(bool& v) { v = r.byte(); }
    void string(QByteArray& v) { v = r.string(); }
};

} // namespace

QByteArray EncodeSettings(const AppSettings& settings) {
    FieldWriter out;
    out.w.raw(kSettingsHeaderText);
    out.w.raw(QByteArray(kHeaderSize - kSettingsHeaderText.size(), '\0'));
    visitFields(out, settings);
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
    visitFields(in, read);
    if (!r.ok())
        return SettingsDecodeResult::Truncated;
    read.splitterPosition = std::max(read.splitterPosition, kMinSplitterPosition);
    *settings = read;
    return SettingsDecodeResult::Ok;
}
