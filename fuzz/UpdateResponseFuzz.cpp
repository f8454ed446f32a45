// The update server's answer: headers, the message and the version list, as the check reads them.
#include "FuzzSupport.h"
#include "UpdateProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray response = FuzzBytes(data, size);
    const UpdateTexts texts{QStringLiteral("Bramble Quill"), QStringLiteral("www.example.test")};
    const UpdateReport report = ReportUpdateResponse(response, false, texts);
    FUZZ_CHECK(!report.text.isEmpty());
    // Only a list with a record replaces the log, and then it names the latest version.
    FUZZ_CHECK(report.clearLog == report.text.contains(QStringLiteral("The latest version of Bramble Quill is ")));
    FUZZ_CHECK(report.note.size() <= response.size());
    const UpdateReport cut = ReportUpdateResponse(response, true, texts);
    FUZZ_CHECK(!cut.clearLog && cut.note.isEmpty());
    const QList<VersionRecord> records = ReadVersionList(response);
    const int newest = NewestVersionRecord(records);
    FUZZ_CHECK(records.isEmpty() ? newest == -1 : newest >= 0 && newest < records.size());
    return 0;
}
