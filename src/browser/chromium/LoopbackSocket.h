#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// A TCP connection to a port of this machine (a browser's DevTools or WebDriver BiDi port), on the
// system's socket with notifiers of the event loop. The browser backends need nothing more of a
// network library, and the tool, which starts as a new process for every command, is spared loading
// one (Qt Network and the libraries it pulls in took each start some 2 ms).
//
// Signals come from the event loop, never from inside a call. What is written goes to the system at
// once; what it does not take yet is kept and goes as the socket can take it.
class LoopbackSocket : public QObject {
    Q_OBJECT
public:
    enum class State { Unconnected, Connecting, Connected };

    explicit LoopbackSocket(QObject* parent = nullptr);
    ~LoopbackSocket() override;

    // host is a loopback address (127.0.0.1, ::1, ...) or "localhost"; anything else fails (with
    // errorOccurred).
    void connectToHost(const QString& host, quint16 port);
    State state() const { return m_state; }
    void write(const QByteArray& bytes);
    QByteArray readAll();
    // Sends what is still kept (waiting for the socket a moment at most), then closes.
    void disconnectFromHost();
    // Closes at once; what is kept is dropped.
    void abort();
    QString errorString() const { return m_error; }
    int descriptor() const { return m_fd; }

    // Whether text is a loopback address (no name is looked up).
    static bool IsLoopbackAddress(const QString& text);
    // Whether text is an address at all, of either family.
    static bool IsAddress(const QString& text);
    // A loopback port nothing listens on now; 0 when the system gives none.
    static quint16 FreePort();

signals:
    void connected();
    void readyRead();
    void disconnected();
    void errorOccurred();

private:
    void onWritable();
    void onReadable();
    void sendKept();
    void fail(int error);
    void closeSocket();

    int m_fd = -1;
    State m_state = State::Unconnected;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_in;
    QByteArray m_out; // what the system did not take yet
    QString m_error;
    bool m_emittingRead = false; // a handler of readyRead that runs the event loop gets no second one
    bool m_readAgain = false;    // data came meanwhile
};
