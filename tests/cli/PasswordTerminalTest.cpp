// The password typed on a terminal: not echoed, and the terminal's mode back afterwards however
// the tool ends. The tool runs on a pseudo-terminal as a shell would start it: in a session of its
// own, in the terminal's foreground process group.

#include "CliTestSupport.h"
#include "FormsCodec.h"
#include "TempFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWaitMs = 20000;

// Appends what fd has to say within timeoutMs; false on its end or when nothing came.
bool readSome(int fd, QByteArray* into, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
        return false;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    into->append(buffer, n);
    return true;
}

// Two forks stand between the test and the tool: the first child leads the session, the second
// becomes the tool, and the leader passes the tool's status on as its own. The test keeps both
// ends of the terminal, the master to type and to read the screen, the slave to ask for the mode.
// A test waits for the prompt, types or sends a signal, then calls finish() once; screen() is
// empty before that.
class TerminalSession {
public:
    explicit TerminalSession(const QStringList& args) {
        if (openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0)
            return;
        int out[2], err[2], pid[2];
        if (pipe(out) != 0 || pipe(err) != 0 || pipe(pid) != 0)
            return;
        std::vector<std::string> words{BQ_FORMS_TOOL};
        for (const QString& a : args)
            words.push_back(a.toStdString());
        std::vector<char*> argv;
        // The pointers are taken only when words is complete: a later push_back could move the
        // strings and leave argv pointing at freed memory.
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);

        m_leader = fork();
        if (m_leader == 0) {
            // The session leader, like a login shell: the terminal is its controlling terminal.
            setsid();
            // Only a session leader that has no terminal yet can take one this way, so this has to
            // follow setsid().
            ioctl(m_slave, TIOCSCTTY, 0);
            const pid_t tool = fork();
            if (tool == 0) {
                setpgid(0, 0);
                // A background group that calls tcsetpgrp() gets SIGTTOU, which would stop the
                // tool before it starts. The signal is blocked for that call alone, since execv()
                // hands the mask on to the tool.
                sigset_t ttou;
                sigemptyset(&ttou);
                sigaddset(&ttou, SIGTTOU);
                sigprocmask(SIG_BLOCK, &ttou, nullptr);
                tcsetpgrp(m_slave, getpid());
                sigprocmask(SIG_UNBLOCK, &ttou, nullptr);
                // SIGQUIT dumps core by default; a limit of 0 keeps the core file from being
                // written.
                const rlimit noCore{0, 0};
                setrlimit(RLIMIT_CORE, &noCore);
                dup2(m_slave, 0);
                dup2(out[1], 1);
                dup2(err[1], 2);
                execv(argv[0], argv.data());
                _exit(127);
            }
            // Both the child and the leader set the group, so it exists whichever of them runs
            // first. The tool is the test's grandchild, so its pid has to come back through a
            // pipe.
            setpgid(tool, tool);
            (void)!write(pid[1], &tool, sizeof tool);
            int status = 0;
            while (waitpid(tool, &status, 0) < 0 && errno == EINTR) {
            }
            _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
        }
        // With its own write ends open, the test would never see the end of the pipes in finish().
        close(out[1]);
        close(err[1]);
        close(pid[1]);
        m_out = out[0];
        m_err = err[0];
        readSome(pid[0], &m_pidBytes, kWaitMs);
        close(pid[0]);
        if (m_pidBytes.size() == sizeof(pid_t))
            memcpy(&m_tool, m_pidBytes.constData(), sizeof m_tool);
    }
    ~TerminalSession() {
        if (m_leader > 0 && m_status == -1) {
            kill(m_tool, SIGKILL);
            waitpid(m_leader, nullptr, 0);
        }
        for (int fd : {m_master, m_slave, m_out, m_err})
            if (fd >= 0)
                close(fd);
    }

    bool started() const { return m_tool > 0; }
    pid_t tool() const { return m_tool; }

    bool waitForPrompt() {
        QElapsedTimer clock;
        clock.start();
        while (!m_errText.contains("Password: ") && clock.elapsed() < kWaitMs)
            readSome(m_err, &m_errText, 100);
        return m_errText.contains("Password: ");
    }
    bool echoOn() const {
        termios mode{};
        tcgetattr(m_slave, &mode);
        return (mode.c_lflag & ECHO) != 0;
    }
    bool waitForEcho(bool on) const {
        QElapsedTimer clock;
        clock.start();
        while (echoOn() != on && clock.elapsed() < kWaitMs)
            usleep(10000);
        return echoOn() == on;
    }
    bool waitForState(char state) const {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kWaitMs) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(m_tool));
            if (stat.open(QIODevice::ReadOnly)) {
                const QByteArray text = stat.readAll();
                // The line reads like "42 (tool) T 41": the last ')' is at 8 and the state at 10.
                // The search runs from the end because the name in the parentheses may hold a ')'
                // itself.
                const qsizetype close = text.lastIndexOf(')');
                if (close >= 0 && text.size() > close + 2 && text.at(close + 2) == state)
                    return true;
            }
            usleep(10000);
        }
        return false;
    }
    void type(const QByteArray& keys) const { (void)!write(m_master, keys.constData(), size_t(keys.size())); }

    // The tool's exit status (128 + the signal that ended it), with everything it wrote.
    int finish() {
        // The output is drained before the wait, since a tool blocked on a full pipe would never
        // exit. The end comes when the tool and the leader have both closed their copies of the
        // write end.
        while (readSome(m_out, &m_outText, kWaitMs)) {
        }
        while (readSome(m_err, &m_errText, 1000)) {
        }
        int status = 0;
        waitpid(m_leader, &status, 0);
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        // The test's own slave keeps the terminal open, so the master never reports an end; 200 ms
        // of silence counts as one.
        while (readSome(m_master, &m_screen, 200)) {
        }
        return m_status;
    }
    const QByteArray& out() const { return m_outText; }
    const QByteArray& err() const { return m_errText; }
    const QByteArray& screen() const { return m_screen; } // what the terminal showed

private:
    int m_master = -1, m_slave = -1, m_out = -1, m_err = -1;
    pid_t m_leader = -1, m_tool = -1;
    // -1 until finish() has waited for the leader. finish() stores an exit status or -2, so the
    // destructor can't take a finished session for a running one.
    int m_status = -1;
    QByteArray m_pidBytes, m_outText, m_errText, m_screen;
};

struct EncryptedFile {
    TempFolder dir;
    QStringList show;
    EncryptedFile() {
        FormList forms;
        forms.AddForm("Login", "", "http://127.0.0.1/", 1, 0);
        dir.write(QStringLiteral("forms.dat"), EncodePlainForms(forms));
        const QString enc = dir.file(QStringLiteral("enc.dat"));
        const QString settings = dir.file(QStringLiteral("settings.dat"));
        const ToolResult made = RunTool({QStringLiteral("encrypt"), dir.file(QStringLiteral("forms.dat")), enc,
                                         QStringLiteral("--settings"), settings},
                                        "hunter2\n");
        EXPECT_EQ(made.exitCode, 0) << made.err.constData();
        show = {QStringLiteral("show"), enc, QStringLiteral("--encrypted"), QStringLiteral("--settings"), settings};
    }
};

TEST(PasswordTerminal, TypedPasswordIsNotEchoedAndTheModeComesBack) {
    EncryptedFile file;
    TerminalSession session(file.show);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForPrompt());
    EXPECT_FALSE(session.echoOn());
    // The Enter key sends \r, which a terminal in its default mode turns into the newline that
    // ends the line.
    session.type("hunter2\r");
    EXPECT_EQ(session.finish(), 0) << session.err().constData();
    EXPECT_TRUE(session.out().contains(R"("name": "Login")")) << session.out().constData();
    // Enter isn't echoed either, so the newline after the prompt is written by the tool itself.
    EXPECT_EQ(session.err(), "Password: \n");
    EXPECT_FALSE(session.screen().contains("hunter")) << session.screen().constData();
    EXPECT_TRUE(session.echoOn());
}

TEST(PasswordTerminal, EveryWayOutRestoresTheTerminal) {
    EncryptedFile file;
    // On a line that holds text, Ctrl+D hands over what was typed, here "hun"; on an empty line it
    // ends the input. Hence two of them.
    const struct {
        int signal; // 0: the input ends (Ctrl+D twice) on a wrong password
        int status;
    } cases[] = {
        {SIGINT, 128 + SIGINT}, {SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}, {SIGQUIT, 128 + SIGQUIT}, {0, 1}};
    for (const auto& c : cases) {
        TerminalSession session(file.show);
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.waitForPrompt()) << c.signal;
        if (c.signal)
            kill(session.tool(), c.signal);
        else
            session.type("hun\x04\x04");
        EXPECT_EQ(session.finish(), c.status) << c.signal;
        EXPECT_TRUE(session.echoOn()) << c.signal;
        EXPECT_FALSE(session.screen().contains("hun")) << c.signal;
    }
}

TEST(PasswordTerminal, AStopShowsTheTerminalAndTheResumeHidesTheTypingAgain) {
    EncryptedFile file;
    TerminalSession session(file.show);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.waitForPrompt());
    kill(session.tool(), SIGTSTP);
    // Once the state is T, the tool has done all it does before stopping, so the mode can be
    // checked at once.
    ASSERT_TRUE(session.waitForState('T'));
    EXPECT_TRUE(session.echoOn());
    kill(session.tool(), SIGCONT);
    // After SIGCONT the tool needs a moment to turn the echo off; keys typed before that would
    // show on the screen and fail the test.
    EXPECT_TRUE(session.waitForEcho(false));
    session.type("hunter2\r");
    EXPECT_EQ(session.finish(), 0) << session.err().constData();
    EXPECT_TRUE(session.out().contains(R"("name": "Login")"));
    EXPECT_FALSE(session.screen().contains("hunter")) << session.screen().constData();
    EXPECT_TRUE(session.echoOn());
}

} // namespace
