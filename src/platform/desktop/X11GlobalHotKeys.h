#pragma once

#include "GlobalHotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QHash>

// Hot keys on X11: each is a passive grab of its key on the root window, taken once for every
// lock-key state (none, NumLock, CapsLock, both) so that the key works whatever the lock lights
// show; presses reach us through a native event filter. Without an X11 connection (the offscreen
// platform, a Wayland session without XWayland) nothing can be grabbed: every registration is
// Unavailable.
class X11GlobalHotKeys : public GlobalHotKeys, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11GlobalHotKeys(QObject* parent = nullptr);
    ~X11GlobalHotKeys() override;

    HotKeyRegistration registerStoredHotKey(quint32 stored, int id) override;
    void unregisterHotKey(int id) override;
    void unregisterAll() override;
    bool isRegistered(int id) const override { return m_keys.contains(id); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        quint8 keycode = 0;
        quint16 modifiers = 0;
    };
    void ungrab(const Grab& grab);

    QHash<int, Grab> m_keys;
    bool m_filterInstalled = false;
};
