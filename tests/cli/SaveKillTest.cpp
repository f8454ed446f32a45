// The tool saving a large forms file, alone and enciphered with its settings, is killed at random
// moments; every time, the files are the old ones or the new ones, readable, with nothing left beside.

#include "FormsCodec.h"
#include "ScriptedReporter.h"
#include "Storage.h"
#include "TempFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kKills = 125;

FormList bigForms(char letter, int count) {
    FormList forms;
    for (int i = 0; i < count; ++i) {
        const int f = forms.AddForm(letter + QByteArray::number(i), "title", "http://127.0.0.1/form", 1, 0);
        for (int j = 0; j < 5; ++j)
            forms.fields(f) << FormField{"text", "field" + QByteArray::number(j), QByteArray(40, letter), {}, -1, "id"};
    }
    return forms;
}

// Starts the tool with the password on standard input; returns its process id.
pid_t startTool(const QStringList& args) {
    int input[2];
    if (::pipe(input) != 0)
        return -1;
    (void)!::write(input[1], "pw\n", 3);
    ::close(input[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QList<QByteArray> bytes{BQ_FORMS_TOOL};
    for (const QString& a : args)
        bytes << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, BQ_FORMS_TOOL, &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    return pid;
}

// Runs the tool, killing it after the delay unless it has finished (none: lets it finish); true when
// it finished on its own and succeeded.
bool runTool(const QStringList& args, std::optional<std::chrono::microseconds> killAfter) {
    const pid_t pid = startTool(args);
    if (pid < 0)
        return false;
    if (killAfter) {
        std::this_thread::sleep_for(*killAfter);
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Variant {
    const char* what;
    bool enciphered;
    int forms; // the cipher is slower than the plain encoding: a smaller file keeps the test short
};

} // namespace

TEST(SaveKill, AKilledSaveLeavesTheOldFilesOrTheNewOnes) {
    std::mt19937 random(std::random_device{}());
    for (const Variant variant : {Variant{"plain", false, 2000}, Variant{"enciphered with its settings", true, 250}}) {
        const FormList contents[2] = {bigForms('a', variant.forms), bigForms('b', variant.forms)};
        TempFolder sources;
        sources.write(QStringLiteral("0.dat"), EncodePlainForms(contents[0]));
        sources.write(QStringLiteral("1.dat"), EncodePlainForms(contents[1]));
        TempFolder target;
        const QString forms = target.file(QStringLiteral("forms.dat"));
        const QString settings = target.file(QStringLiteral("settings.dat"));
        auto save = [&](int content) {
            const QString source = sources.file(QString::number(content) + QStringLiteral(".dat"));
            return variant.enciphered
                       ? QStringList{QStringLiteral("encrypt"), source, forms, QStringLiteral("--settings"), settings}
                       : QStringList{QStringLiteral("export"), source, forms};
        };
        // What the next reader finds: the forms it reads, or -1 when they are neither of the two.
        auto read = [&]() {
            ScriptedReporter reporter;
            Storage storage(QString(), reporter);
            storage.setFormsPath(forms);
            storage.setSettingsPath(settings);
            bool ok = false;
            if (variant.enciphered)
                ok = storage.LoadSettings() && storage.CheckEncryptionPassword("pw") && storage.LoadEncryptedForms();
            else
                ok = storage.LoadForms(forms, true);
            EXPECT_TRUE(ok && reporter.count() == 0) << reporter.lines().join('\n').toStdString();
            return !ok ? -1 : storage.forms == contents[0] ? 0 : storage.forms == contents[1] ? 1 : -1;
        };
        const QStringList pair = variant.enciphered
                                     ? QStringList{QStringLiteral("forms.dat"), QStringLiteral("settings.dat")}
                                     : QStringList{QStringLiteral("forms.dat")};

        ASSERT_TRUE(runTool(save(0), std::nullopt));
        ASSERT_EQ(read(), 0) << variant.what;
        // The kills fall anywhere within the time a whole save takes once the files are cached, and a
        // little after, so that some find the save done.
        std::vector<qint64> times;
        for (int content : {1, 0, 1, 0}) {
            QElapsedTimer timer;
            timer.start();
            ASSERT_TRUE(runTool(save(content), std::nullopt));
            times.push_back(timer.nsecsElapsed() / 1000);
        }
        std::sort(times.begin(), times.end());
        const auto oneSave = std::chrono::microseconds(times[1]);

        int current = 0;
        int keptOld = 0;
        int tookNew = 0;
        std::uniform_int_distribution<long> delay(0, long(oneSave.count()) * 4 / 3);
        for (int kill = 0; kill < kKills; ++kill) {
            const int next = 1 - current;
            runTool(save(next), std::chrono::microseconds(delay(random)));
            const int found = read();
            ASSERT_TRUE(found == current || found == next) << variant.what << ", kill " << kill;
            ASSERT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), pair)
                << variant.what << ", kill " << kill;
            (found == current ? keptOld : tookNew)++;
            current = found;
        }
        // The kills fell on both sides of the moment the new files took over.
        EXPECT_GT(keptOld, 0) << variant.what;
        EXPECT_GT(tookNew, 0) << variant.what;
        std::cout << variant.what << ": " << keptOld << " kills kept the old files, " << tookNew
                  << " found the new ones; one save takes " << oneSave.count() / 1000 << " ms\n";
    }
}
