/*
 * Builds the HTTP request for the version list and turns the bytes of the answer into the text for
 * the update log. ReportUpdateResponse drives the reading: it cuts off the headers, splits the
 * body into a message and a list, has ReadVersionList parse the list line by line and
 * NewestVersionRecord pick the highest entry, then compares that entry with the running version.
 * An answer it cannot read that far yields a failure text instead.
 */
#include "UpdateProtocol.h"

#include "ProgramVersion.h"
#include "TextRules.h"

namespace {

// "major.minor", each read as its leading decimal number.
void readVersion(const QByteArray& text, quint16* major, quint16* minor) {
    *major = quint16(LeadingNumber(text));
    // Text without a dot gets minor 0, so "5" reads the same as "5.0".
    const qsizetype dot = text.indexOf('.');
    *minor = dot < 0 ? 0 : quint16(LeadingNumber(text.mid(dot + 1)));
}

bool above(const VersionRecord& a, quint16 major, quint16 minor) {
    // The minor number counts only when the majors are equal: 5.0 is above 4.9, and 4.10 is above
    // 4.9 because the parts compare as numbers.
    return a.versionMajor > major || (a.versionMajor == major && a.versionMinor > minor);
}

QString recommendation(const UpdateTexts& texts) {
    return QStringLiteral("We recommend you to visit ") + texts.webAddress +
           QStringLiteral(", to download and install the latest version\r\n");
}

QString informationFailed(const UpdateTexts& texts) {
    return QStringLiteral("Getting information failed.\r\n") + recommendation(texts);
}

} // namespace

ProgramVersion RunningVersion() {
    return {BQ_VERSION_MAJOR, BQ_VERSION_MINOR};
}

QString RunningVersionText() {
    return QStringLiteral(BQ_VERSION_TEXT);
}

QByteArray UpdateRequest(const QByteArray& hostName) {
    QByteArray request;
    request += "GET http://" + hostName + kVersionListPath + " HTTP/1.0\r\n";
    request += "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n";
    request += "User-Agent: Mozilla/4.0\r\n";
    request += "Host: " + hostName + "\r\n";
    request += "Pragma: no-cache\r\n";
    // The empty line ends the headers; without it the server would go on waiting for more of them.
    request += "\r\n";
    return request;
}

bool ReadVersionRecord(const QByteArray& line, VersionRecord* record) {
    const qsizetype first = line.indexOf(';');
    // The second field needs at least one character after the semicolon: "5.0;" is refused, while
    // "5.0;4.5" passes and leaves the note empty.
    if (first < 0 || first + 1 >= line.size())
        return false;
    const qsizetype second = line.indexOf(';', first + 1);
    VersionRecord r;
    readVersion(line.left(first), &r.versionMajor, &r.versionMinor);
    // A length of -1 takes the rest of the line. In "5.0;4.5;text" the semicolons are at 3 and 7,
    // so 7 - 3 - 1 = 3 characters, "4.5", are read.
    readVersion(line.mid(first + 1, second < 0 ? -1 : second - first - 1), &r.addressedMajor, &r.addressedMinor);
    if (second >= 0) {
        const qsizetype third = line.indexOf(';', second + 1);
        r.note = line.mid(second + 1, third < 0 ? -1 : third - second - 1);
    }
    *record = r;
    return true;
}

QList<VersionRecord> ReadVersionList(const QByteArray& list) {
    QList<VersionRecord> records;
    qsizetype start = 0;
    while (start < list.size()) {
        qsizetype end = list.indexOf('\n', start);
        if (end < 0)
            end = list.size();
        VersionRecord record;
        if (end > start && ReadVersionRecord(list.mid(start, end - start), &record))
            records.append(record);
        // After a last line without a newline this is one past the size, which ends the loop.
        start = end + 1;
    }
    return records;
}

int NewestVersionRecord(const QList<VersionRecord>& records) {
    int newest = -1;
    for (int i = 0; i < records.size(); ++i) {
        if (newest < 0 || above(records.at(i), records.at(newest).versionMajor, records.at(newest).versionMinor))
            newest = i;
    }
    return newest;
}

QString ConnectionFailureLines() {
    return QStringLiteral("Cannot connect to Tallowmere\r\n"
                          "Please check your internet connection and firewall settings\r\n");
}

QString PleaseVisitLine(const UpdateTexts& texts) {
    return QStringLiteral("Please visit ") + texts.webAddress + QStringLiteral(" to download the latest version\r\n");
}

UpdateReport ReportUpdateResponse(const QByteArray& response, bool tooLong, const UpdateTexts& texts,
                                  ProgramVersion running) {
    UpdateReport report;
    // A response that was cut off counts as having no end of headers, even if the headers arrived
    // whole.
    const qsizetype headersEnd = tooLong ? -1 : response.indexOf("\r\n\r\n");
    if (headersEnd < 0) {
        // No complete answer: nothing arrived, the server closed early, the check was aborted or
        // timed out, or the server sent more than any version list needs.
        report.text = QStringLiteral("Failed\r\n") + PleaseVisitLine(texts);
        return report;
    }
    const QByteArray body = response.mid(headersEnd + 4);
    const qsizetype separator = body.indexOf("\n\n");
    if (separator < 0) {
        report.text = informationFailed(texts);
        return report;
    }
    const QByteArray message = TrimWhiteSpace(body.left(separator));
    const QList<VersionRecord> records = ReadVersionList(body.mid(separator + 2));
    const int newest = NewestVersionRecord(records);
    if (newest < 0) {
        report.text = informationFailed(texts);
        return report;
    }
    const VersionRecord& latest = records.at(newest);
    // Set only once a newest version is known, so the failure texts above are added to the
    // existing log.
    report.clearLog = true;
    if (!message.isEmpty())
        report.text += QString::fromUtf8(message) + QStringLiteral("\r\n\r\n\r\n");
    report.text += QStringLiteral("The latest version of %1 is %2.%3\r\n")
                       .arg(texts.displayName)
                       .arg(latest.versionMajor)
                       .arg(latest.versionMinor);
    if (!above(latest, running.major, running.minor)) {
        report.text += QStringLiteral("You have the latest version\r\n");
        return report;
    }
    // The first record addressed to the running version supplies the note; it need not be the
    // newest record.
    for (const VersionRecord& r : records) {
        if (r.addressedMajor == running.major && r.addressedMinor == running.minor) {
            report.note = r.note;
            break;
        }
    }
    // The note is empty both when no record addresses the running version and when the one found
    // carries none.
    if (report.note.isEmpty()) {
        report.text +=
            QStringLiteral("You have %1 %2.%3\r\n").arg(texts.displayName).arg(running.major).arg(running.minor);
        report.text += recommendation(texts) + QStringLiteral("\r\n");
    }
    return report;
}
