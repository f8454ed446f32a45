// bramblequill.ini's browser settings, and which browser "Open browser" starts.
#include "BrowserConfig.h"

#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Puts the text under the [browser] heading, so callers give only the keys, split by line breaks.
// The folder lasts until the function returns, long enough for the file to be read.
BrowserConfig load(const QByteArray& ini) {
    TempFolder folder;
    folder.write("bramblequill.ini", "[browser]\n" + ini + "\n");
    return BrowserConfig::load(folder.path());
}

// PATH holds only the given program files for the scope's life.
class OnlyOnPath {
public:
    // The old PATH is saved in the initializer list, before the body replaces it.
    explicit OnlyOnPath(const QStringList& programs) : m_saved(qgetenv("PATH")) {
        for (const QString& name : programs) {
            QFile file(m_folder.file(name));
            file.open(QIODevice::WriteOnly);
            file.write("#!/bin/sh\n");
            // Marked executable so that a search for programs on PATH can accept the file. The
            // tests look these files up by name and do not run them.
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", m_folder.path().toLocal8Bit());
    }
    // The body runs before the members are destroyed, so PATH stops pointing at the folder before
    // m_folder goes away.
    ~OnlyOnPath() { qputenv("PATH", m_saved); }

private:
    TempFolder m_folder;
    QByteArray m_saved;
};

} // namespace

TEST(BrowserConfig, EndpointsOfBothProtocolsAndTheProgram) {
    const BrowserConfig defaults = load("");
    // Without an endpoints key the default address applies, and both program fields stay empty:
    // naming no program is not an error.
    EXPECT_EQ(defaults.endpoints, QStringList{"127.0.0.1:9222"});
    EXPECT_TRUE(defaults.bidiEndpoints.isEmpty());
    EXPECT_FALSE(defaults.program.has_value());
    EXPECT_TRUE(defaults.programError.isEmpty());

    const BrowserConfig both = load("endpoints=127.0.0.1:9222, bidi:127.0.0.1:9333, BiDi: localhost:9444\n"
                                    "program=Firefox");
    EXPECT_EQ(both.endpoints, QStringList{"127.0.0.1:9222"});
    // The prefix decides the list whatever its case. Space around the commas is dropped, but the
    // entry itself stays as written, so "BiDi: localhost:9444" keeps its capitals and inner space.
    EXPECT_EQ(both.bidiEndpoints, (QStringList{"bidi:127.0.0.1:9333", "BiDi: localhost:9444"}));
    EXPECT_EQ(both.program, BrowserProgram::Firefox);

    // An empty list means no endpoint at all, not the default one.
    const BrowserConfig none = load("endpoints=\nprogram=chromium");
    EXPECT_TRUE(none.endpoints.isEmpty());
    EXPECT_TRUE(none.bidiEndpoints.isEmpty());
    EXPECT_EQ(none.program, BrowserProgram::Chromium);

    const BrowserConfig unknown = load("program=opera");
    // An unknown name leaves program unset too, so only programError tells it from a file that
    // names none.
    EXPECT_FALSE(unknown.program.has_value());
    EXPECT_EQ(unknown.programError.toStdString(),
              "browser/program in bramblequill.ini is \"opera\"; it must be chromium or firefox.");
}

TEST(BrowserConfig, TheProgramToStartIsTheOneNamedElseTheOneInstalledChromiumFirst) {
    struct Case {
        const char* what;
        QByteArray ini;
        QStringList onPath;
        BrowserProgram expected;
    };
    // The rows run from weak to strong evidence. With nothing named, PATH decides and Chromium
    // wins a tie. A named program or a recognised executable overrides PATH. An executable of
    // neither kind settles nothing, so /opt/kiosk/run with firefox-esr on PATH still gives
    // Firefox.
    const QList<Case> cases = {
        {"both installed", "", {"chromium", "firefox-esr"}, BrowserProgram::Chromium},
        {"Chrome and Firefox installed", "", {"google-chrome", "firefox"}, BrowserProgram::Chromium},
        {"only Firefox ESR installed", "", {"firefox-esr"}, BrowserProgram::Firefox},
        {"nothing installed: the message names Chromium's programs", "", {}, BrowserProgram::Chromium},
        {"browser/program wins over what is installed", "program=chromium", {"firefox-esr"}, BrowserProgram::Chromium},
        {"browser/program firefox", "program=firefox", {"chromium"}, BrowserProgram::Firefox},
        {"browser/executable names Firefox",
         "executable=/usr/lib/firefox-esr/firefox-esr",
         {"chromium"},
         BrowserProgram::Firefox},
        {"browser/executable names a program of neither kind",
         "executable=/opt/kiosk/run",
         {"firefox-esr"},
         BrowserProgram::Firefox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A named object, so that it lives through the call below; PATH is restored at the end of
        // each round, before the next case sets its own.
        OnlyOnPath path(c.onPath);
        EXPECT_EQ(load(c.ini).programToStart(), c.expected);
    }
}
