/*
 * Carries one portal call from sending to its single answer. The constructor subscribes to the
 * expected request path and sends the call; the call's own reply either reports an error or
 * confirms the path. The Response signal or that error ends in finish(), which emits the answer
 * and schedules the object's deletion, so owners need not delete it.
 */
#include "PortalRequest.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
} // namespace

PortalRequest::PortalRequest(const QDBusConnection& bus, const QDBusMessage& call, const QString& token,
                             QObject* parent)
    : QObject(parent), m_bus(bus) {
    listenOn(requestPath(bus, token));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            PortalAnswer failed;
            // The error name steps in for an empty message, because receivers recognise a failed
            // call by a non-empty error.
            failed.error = reply.error().message().isEmpty() ? reply.error().name() : reply.error().message();
            finish(failed);
        } else if (reply.value().path() != m_path) {
            listenOn(reply.value().path()); // a portal older than the handle_token rule
        }
    });
}

// The connection's unique name must be known, so the bus has to be connected. Sender ":1.42" with
// token "t7" gives a path ending in request/1_42/t7.
QString PortalRequest::requestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService(); // ":1.42" → "1_42"
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

// Moves the subscription: the old path is dropped before the new one is taken, so one path at most
// is heard. On the first call there is none to drop.
void PortalRequest::listenOn(const QString& path) {
    if (!m_path.isEmpty())
        m_bus.disconnect(kPortalService, m_path, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
    m_path = path;
    m_bus.connect(kPortalService, m_path, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
}

void PortalRequest::onResponse(uint response, const QVariantMap& results) {
    finish(PortalAnswer{response, results, {}});
}

// The guard lets only the first outcome through. Deletion is deferred because the object is still
// in use while its signal is being handled.
void PortalRequest::finish(const PortalAnswer& answer) {
    if (m_done)
        return;
    m_done = true;
    m_bus.disconnect(kPortalService, m_path, kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
    emit answered(answer);
    deleteLater();
}
