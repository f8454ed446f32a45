#pragma once

#include "DevToolsTransport.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// Commands with ids and their replies over one transport, whatever the browser's protocol: the ids,
// the commands still awaited or forgotten, waiting with the caller's event loop running, the reason
// the connection closed and the trace. A protocol says how a command is written and how a message
// it receives reads (an answer to a command, an event, or nothing anyone waits for).
//
// Waiting for a reply keeps the caller's event loop running (timers fire, windows paint); it never
// blocks the thread. When the transport closes (the browser quit or died) every command still
// waiting fails at once with the reason.
class CommandConnection : public QObject {
    Q_OBJECT
public:
    struct Reply {
        bool ok = false;
        QJsonObject result;
        QString error;   // the browser's error (a code or its message), or why no reply came
        QString message; // the browser's words for the error, where the protocol sends them apart
        // A script's answer that was a string, as UTF-8, where the protocol took it straight from the
        // message (readAtOnce()); it is in result too.
        QByteArray stringAnswer;

        static Reply failed(QString error) {
            Reply reply;
            reply.error = std::move(error);
            return reply;
        }
    };

    ~CommandConnection() override;

    bool isOpen() const;
    QString closeReason() const { return m_closeReason; }

    Reply wait(int id, int timeoutMs = kDefaultTimeoutMs);
    // Waits at most timeoutMs for the reply without collecting it; true when it is there (or will
    // never come, the connection having closed).
    bool ready(int id, int timeoutMs);
    // Drops the reply of a command nobody will collect.
    void forget(int id);

    void close();

    static constexpr int kDefaultTimeoutMs = 15000;

signals:
    void replyArrived(int id);
    void closed();

protected:
    // traceVariable names the environment variable that turns the trace on: every command's method
    // and the time to its reply go to standard error, marked with traceName (no parameters or
    // results: they hold what the user typed).
    CommandConnection(std::unique_ptr<DevToolsTransport> transport, const char* traceName, const char* traceVariable,
                      QObject* parent);

    // Gives the command an id, adds it to the message and sends it; the id is returned.
    int send(const QString& method, QJsonObject message);

    struct Answer {
        int id = 0;
        Reply reply;
    };
    // Reads one message the browser sent: an answer to a command comes back; an event is handled
    // here (emitted) and, like anything else, gives nothing.
    virtual std::optional<Answer> read(const QJsonObject& message) = 0;
    // Reads an answer whose shape the protocol knows at a glance without making a tree of the whole
    // message first; nothing when the message has another shape (read() then has it).
    virtual std::optional<Answer> readAtOnce(const QByteArray& /*message*/) { return std::nullopt; }

    // For readAtOnce(): below this a message is parsed as a whole at no cost worth saving.
    static constexpr qsizetype kAtOnceSize = 4096;
    // Each moves *at past what it read, and fails (leaving *at anywhere) where the text there is not
    // that: the expected text; a command's id; a JSON string without escapes (an id the browser
    // made), its text; any JSON string, unescaped.
    static bool Expect(QByteArrayView text, qsizetype* at, QByteArrayView expected);
    static bool ReadId(QByteArrayView text, qsizetype* at, int* id);
    static bool ReadPlainString(QByteArrayView text, qsizetype* at, QByteArrayView* value);
    static bool ReadString(QByteArrayView text, qsizetype* at, QByteArray* value);
    // The answer of a script whose value was the string answer: result as the protocol has it
    // around the value, with the value under "result" as {"type": "string", "value": ...}.
    static Answer StringAnswer(int id, QByteArray answer, QJsonObject result = {});

private:
    void receive(const QByteArray& message);
    void take(Answer answer);

    std::unique_ptr<DevToolsTransport> m_transport;
    int m_nextId = 1;
    QHash<int, Reply> m_replies;
    QHash<int, bool> m_awaited; // ids sent and not yet answered; false once forgotten
    QString m_closeReason;
    const char* m_traceName;
    bool m_trace = false;
    QElapsedTimer m_clock;
    QHash<int, std::pair<QString, qint64>> m_sent;
};
