#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// One DevTools Protocol connection to a browser: whole JSON messages out and in.
class DevToolsTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DevToolsTransport() override = default;

    virtual bool isOpen() const = 0;
    virtual void send(const QByteArray& message) = 0;
    virtual void close() = 0;

signals:
    void messageReceived(const QByteArray& message);
    void closed(const QString& reason);
};
