#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>

// System-wide hot keys. On X11 each is a passive grab of its key on the root window, taken once
// for every lock-key state (none, NumLock, CapsLock, both) so that the key works whatever the
// lock lights show; presses reach us through a native event filter. Elsewhere (the offscreen
// platform, a Wayland session without XWayland) nothing can be grabbed and every registration is
// refused, which the program treats like a key the system refused.
class GlobalHotKeys : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit GlobalHotKeys(QObject* parent = nullptr);
    ~GlobalHotKeys() override;

    // A stored hot key (virtual key in the high word, control flags in the low word). A value
    // whose key word is 0 registers nothing. False when nothing was grabbed.
    bool registerStoredHotKey(quint32 stored, int id);
    void unregisterHotKey(int id);
    void unregisterAll();
    bool isRegistered(int id) const { return m_keys.contains(id); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void activated(int id);

private:
    struct Grab {
        quint8 keycode = 0;
        quint16 modifiers = 0;
    };
    void ungrab(const Grab& grab);

    QHash<int, Grab> m_keys;
    bool m_filterInstalled = false;
};
