#include "SingleInstance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QByteArray kShowRequest = "show\n";
const QByteArray kRunRequest = "run ";
const QByteArray kAccepted = "ok\n";
const QByteArray kRefused = "refused\n";
// Longer than any request; a peer that sends more without a line end is cut off.
constexpr qint64 kMaxRequestLength = 64;

// Only a process of this user may ask anything of us; the socket's file mode already says so,
// the peer's credentials make sure of it.
bool peerIsThisUser(QLocalSocket* socket) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

enum class Request { None, Show, Run };

// What a request line asks for; a command's name must be one of the three exactly.
Request parseRequest(const QByteArray& line, HotKeyCommand* command) {
    if (line == kShowRequest)
        return Request::Show;
    if (!line.startsWith(kRunRequest) || !line.endsWith('\n'))
        return Request::None;
    const QByteArray name = line.mid(kRunRequest.size()).chopped(1);
    const auto known = HotKeyCommandFromName(std::string_view(name.constData(), size_t(name.size())));
    if (!known)
        return Request::None;
    *command = *known;
    return Request::Run;
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), m_lockPath(folder + QStringLiteral("BramblequillMutex.lock")),
      m_socketPath(folder + QStringLiteral("Bramblequill-") + QString::number(::getuid())), m_lock(m_lockPath) {
    // A lock left by a copy that died is taken over as soon as its process is gone, at any age.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
}

SingleInstance::Start SingleInstance::start() {
    if (!m_lock.tryLock(0))
        return m_lock.error() == QLockFile::LockFailedError ? Start::Second : Start::Failed;

    // We hold the lock, so a socket file left here belongs to a copy that is gone.
    QLocalServer::removeServer(m_socketPath);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (!m_server->listen(m_socketPath))
        qWarning("Cannot listen on %s: %s", qPrintable(m_socketPath), qPrintable(m_server->errorString()));
    return Start::First;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRequestLength)
                    socket->abort();
                return;
            }
            HotKeyCommand command{};
            const Request request = parseRequest(socket->readLine(kMaxRequestLength + 1), &command);
            // The answer goes out before the request is acted on: showing may open a password
            // dialog, and a command runs for as long as the page takes.
            socket->write(request == Request::None ? kRefused : kAccepted);
            socket->flush();
            socket->disconnectFromServer();
            if (request == Request::Show)
                emit showRequested();
            else if (request == Request::Run)
                emit commandRequested(command);
        });
    }
}

SingleInstance::Handover SingleInstance::sendRequest(const QByteArray& line, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return Handover::NoAnswer;
    socket.write(line);
    if (!socket.waitForBytesWritten(timeoutMs))
        return Handover::NoAnswer;
    // Wait for the answer so that the request is known to have arrived before this copy ends.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return Handover::NoAnswer;
    }
    const QByteArray answer = socket.readLine(kMaxRequestLength + 1);
    if (answer == kAccepted)
        return Handover::Done;
    return answer == kRefused ? Handover::Refused : Handover::NoAnswer;
}

bool SingleInstance::askRunningCopyToShow(int timeoutMs) {
    return sendRequest(kShowRequest, timeoutMs) == Handover::Done;
}

SingleInstance::Handover SingleInstance::askRunningCopyToRun(HotKeyCommand command, int timeoutMs) {
    const std::string_view name = HotKeyCommandName(command);
    return sendRequest(kRunRequest + QByteArray(name.data(), qsizetype(name.size())) + '\n', timeoutMs);
}
