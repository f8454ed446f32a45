#pragma once

#include <QObject>

// What registering one hot key came to.
enum class HotKeyRegistration {
    Registered,
    NoKey,       // the stored value names no key: nothing to register, nothing wrong
    Unavailable, // this desktop gives the program no way to take a system-wide key
    UnknownKey,  // the keyboard has no key for the stored value
    Refused,     // another program holds the key
};

// System-wide hot keys: a key pressed while any program has the focus reaches us as activated(id).
// One implementation per way of taking such keys (the X11 grab today); the main window sees only
// this interface.
class GlobalHotKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A stored hot key (virtual key in the high word, control flags in the low word) under id,
    // replacing what id held before. A value whose key word is 0 registers nothing (NoKey).
    virtual HotKeyRegistration registerStoredHotKey(quint32 stored, int id) = 0;
    virtual void unregisterHotKey(int id) = 0;
    virtual void unregisterAll() = 0;
    virtual bool isRegistered(int id) const = 0;

signals:
    void activated(int id);
};
