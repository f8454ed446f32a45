/*
 * Asks a server for update information on a worker thread and turns the answer into log text.
 * start launches CheckForUpdates, which connects, sends one request, collects the answer up to a
 * size limit and hands it to ReportUpdateResponse. The log and the note each have a mutex, because
 * they can be read while the worker writes them. The end is posted last, once the note is stored.
 */
#include "UpdateChecker.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutexLocker>
#include <QSettings>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

void UpdateLog::clear() {
    QMutexLocker lock(&m_lock);
    m_text.clear();
}

void UpdateLog::append(const QString& text) {
    QMutexLocker lock(&m_lock);
    m_text += text;
}

QString UpdateLog::text() const {
    QMutexLocker lock(&m_lock);
    return m_text;
}

QByteArray UpdateServer::hostName() const {
    QByteArray name = host.toUtf8();
    // Port 80 is the default of http and is left out; port 8080 gives "name:8080".
    if (port != 80)
        name += ':' + QByteArray::number(port);
    return name;
}

UpdateServer ReadUpdateServer(const QString& iniPath) {
    UpdateServer server;
    QSettings ini(iniPath, QSettings::IniFormat);
    QString host = ini.value(QStringLiteral("update/host"), server.host).toString().trimmed();
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    // Splits only at a single colon that is not the first character, so an IPv6 address with
    // several colons stays whole. "name:8080" gives host "name" and port 8080; a number outside 1
    // to 65535 leaves the text unsplit.
    if (colon > 0 && host.indexOf(QLatin1Char(':')) == colon) {
        bool ok = false;
        const uint port = host.mid(colon + 1).toUInt(&ok);
        if (ok && port > 0 && port <= 65535) {
            server.port = quint16(port);
            host.truncate(colon);
        }
    }
    if (!host.isEmpty())
        server.host = host;
    const QString web = ini.value(QStringLiteral("update/webAddress"), server.webAddress).toString().trimmed();
    if (!web.isEmpty())
        server.webAddress = web;
    return server;
}

UpdateChecker::UpdateChecker(UpdateServer server, QString displayName, QObject* parent)
    : QObject(parent), m_server(std::move(server)), m_displayName(std::move(displayName)) {}

UpdateChecker::~UpdateChecker() {
    // The worker uses this object's members, so it must have returned before they are destroyed.
    requestAbort();
    waitForThread();
}

bool UpdateChecker::start() {
    if (m_running.load())
        return false;
    // The last check has posted its end; its thread is returning, if it has not already.
    waitForThread();
    // Both flags are set before the thread exists: an abort left over from the last check would
    // end this one at once, and a second start must already find the check running.
    m_abortRequested.store(false);
    m_running.store(true);
    {
        QMutexLocker lock(&m_noteLock);
        m_note.clear();
    }
    m_thread = QThread::create([this] { CheckForUpdates(); });
    m_thread->start();
    return true;
}

void UpdateChecker::waitForThread() {
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

QByteArray UpdateChecker::note() const {
    QMutexLocker lock(&m_noteLock);
    return m_note;
}

// Runs on the worker thread. The socket lives here and is driven by a local event loop in rounds
// of at most 100 ms, so that the abort flag and the time limit are seen between rounds whatever
// the server does (including never answering, or answering a byte at a time).
void UpdateChecker::CheckForUpdates() {
    const UpdateTexts texts{m_displayName, m_server.webAddress};
    m_log.clear();
    m_log.append(QStringLiteral("Checking for a new version of %1\r\n\r\n").arg(m_displayName));
    post(false);

    m_log.clear();
    m_log.append(QStringLiteral("Connecting to ") + m_server.webAddress + QStringLiteral(" ...\r\n"));
    post(false);

    QByteArray response;
    bool tooLong = false;
    {
        QTcpSocket socket;
        // Qt's own buffer stays small too: the check takes the bytes out every round.
        socket.setReadBufferSize(64 * 1024);
        QEventLoop loop;
        QTimer round;
        round.setSingleShot(true);
        QObject::connect(&round, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);

        const auto take = [&] {
            while (socket.bytesAvailable() > 0 && !tooLong) {
                // Room for one byte over the limit tells an answer of exactly kMaxUpdateResponse
                // bytes, which is accepted, from a longer one.
                const qint64 room = kMaxUpdateResponse + 1 - response.size();
                response += socket.read(qMin<qint64>(room, socket.bytesAvailable()));
                tooLong = response.size() > kMaxUpdateResponse;
            }
        };

        // One deadline covers the connection and the whole answer, so a slow server cannot stretch
        // it by sending now and then.
        const QDeadlineTimer deadline(m_timeLimitMs);
        socket.connectToHost(m_server.host, m_server.port);
        bool connected = false;
        while (!aborted() && !deadline.hasExpired()) {
            // With 30 ms left the round lasts at most 30 ms, with 2000 ms left at most 100; a
            // socket signal ends it sooner. The floor of 1 covers a deadline that runs out just
            // here.
            round.start(int(qMin<qint64>(100, qMax<qint64>(1, deadline.remainingTime()))));
            loop.exec();
            if (aborted())
                break;
            if (!connected && socket.state() == QAbstractSocket::ConnectedState) {
                // Set once, so the request is written a single time; write may only buffer it, and
                // the following rounds send it.
                connected = true;
                m_log.append(QStringLiteral("Connected\r\n"));
                post(false);
                m_log.append(QStringLiteral("Getting information\r\n"));
                post(false);
                socket.write(UpdateRequest(m_server.hostName()));
            }
            take();
            if (tooLong)
                break;
            if (socket.state() == QAbstractSocket::UnconnectedState) {
                // The server closed the connection (the normal end of an answer), or it failed.
                const auto error = socket.error();
                // A close by the server is how a normal answer ends, and UnknownSocketError is
                // what error() gives when none was recorded.
                if (error != QAbstractSocket::RemoteHostClosedError && error != QAbstractSocket::UnknownSocketError) {
                    m_log.append(connected && socket.bytesToWrite() > 0 ? QStringLiteral("Error\r\n")
                                                                        : ConnectionFailureLines());
                    post(false);
                }
                break;
            }
        }
        // Drain what has arrived already.
        if (!aborted())
            take();
        socket.abort();
    }

    // Reached on every way out of the loop, so after an abort or a timeout the response can be
    // empty or cut short.
    const UpdateReport report = ReportUpdateResponse(response, tooLong, texts);
    if (report.clearLog)
        m_log.clear();
    m_log.append(report.text);
    {
        QMutexLocker lock(&m_noteLock);
        m_note = report.note;
    }
    // Lowered before the end is posted, so that a receiver can start the next check at once.
    m_running.store(false);
    post(true);
}
