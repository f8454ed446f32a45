#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the update check says to the vendor's web server and how it reads the answer. No sockets
// here: the worker feeds the bytes it received, the tests and the fuzz target feed their own.

// The running version the check compares with.
struct ProgramVersion {
    quint16 major = 0;
    quint16 minor = 0;
};
ProgramVersion RunningVersion();
// "4.5"
QString RunningVersionText();

// One accepted line of the version list.
struct VersionRecord {
    quint16 versionMajor = 0;
    quint16 versionMinor = 0;
    quint16 addressedMajor = 0;
    quint16 addressedMinor = 0;
    QByteArray note;
};

// Where the list lives on the vendor's server.
inline constexpr char kVersionListPath[] = "/www/download/bramblequill/Version.Txt";
// The most of a response the check keeps; a longer one is cut off there and the check fails.
inline constexpr qsizetype kMaxUpdateResponse = 1024 * 1024;

// The request, sent in one piece. hostName is what the request line and the Host header name
// (with ":port" when the port is not 80).
QByteArray UpdateRequest(const QByteArray& hostName);

// One line "major.minor;major.minor;note"; false for a line that is skipped.
bool ReadVersionRecord(const QByteArray& line, VersionRecord* record);
// Every record line of the list, in order.
QList<VersionRecord> ReadVersionList(const QByteArray& list);
// The index of the highest version (major, then minor; the first of equal ones), -1 when empty.
int NewestVersionRecord(const QList<VersionRecord>& records);

// The program's texts the report uses.
struct UpdateTexts {
    QString displayName;
    QString webAddress;
};
QString ConnectionFailureLines();
QString PleaseVisitLine(const UpdateTexts& texts);

// What the log gets once the response is in: the log is emptied first when clearLog is set,
// then text is appended. note is the line for the running version's users (never shown).
struct UpdateReport {
    bool clearLog = false;
    QString text;
    QByteArray note;
};
// tooLong: the server sent more than kMaxUpdateResponse bytes (the response holds the first ones).
UpdateReport ReportUpdateResponse(const QByteArray& response, bool tooLong, const UpdateTexts& texts,
                                  ProgramVersion running = RunningVersion());
