#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The browser programs the program can start itself.
enum class BrowserProgram { Chromium, Firefox };

// The platform settings of the browser side, from bramblequill.ini in the data folder.
struct BrowserConfig {
    explicit BrowserConfig(QString executable = {}, QStringList endpoints = {QStringLiteral("127.0.0.1:9222")},
                           QStringList bidiEndpoints = {})
        : executable(std::move(executable)), endpoints(std::move(endpoints)), bidiEndpoints(std::move(bidiEndpoints)) {}

    QString executable;                    // browser/executable
    QStringList endpoints;                 // browser/endpoints: the DevTools HOST:PORT entries
    QStringList bidiEndpoints;             // browser/endpoints: the bidi:HOST:PORT entries
    std::optional<BrowserProgram> program; // browser/program; unset: see programToStart()
    QString programError;                  // why browser/program names no program it knows; empty otherwise

    // Reads bramblequill.ini; keys that are missing keep their defaults. Endpoints are checked where
    // they are used, so that one bad entry does not hide the others.
    static BrowserConfig load(const QString& dataFolder);

    // The program "Open browser" starts: browser/program; else the one browser/executable names;
    // else whichever is installed, Chromium first.
    BrowserProgram programToStart() const;
};

// The program a browser's program file belongs to, from its file name; false when it is neither.
bool BrowserProgramOfExecutable(const QString& path, BrowserProgram* program);
// The program files searched on PATH for each program, in order.
QStringList BrowserProgramNames(BrowserProgram program);
