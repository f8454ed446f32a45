#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

// What a portal request came to: the Request's Response (0 done, 1 cancelled by the user, 2 other)
// with its results, or the error of the call itself.
struct PortalAnswer {
    uint response = 2;
    QVariantMap results;
    QString error; // the call failed before the portal took it
};

// One call to a portal that answers later through a Request object's Response signal. Listens on
// the request path the portal will use before the call goes out (so that an early answer is not
// missed), follows the path the call returns, and reports once.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    // Sends call, whose options carry handle_token = token; answered() follows.
    PortalRequest(const QDBusConnection& bus, const QDBusMessage& call, const QString& token, QObject* parent);

    // The object path a portal gives a request of this connection with this token.
    static QString requestPath(const QDBusConnection& bus, const QString& token);

signals:
    void answered(const PortalAnswer& answer);

private slots:
    void onResponse(uint response, const QVariantMap& results);

private:
    void listenOn(const QString& path);
    void finish(const PortalAnswer& answer);

    QDBusConnection m_bus;
    QString m_path;
    bool m_done = false;
};
