/*
 * Turns a stored hot-key number into key grabs on the X root window and reports presses under the
 * caller's id. Registration splits the number, looks up the keycode, grabs it for the four
 * lock-key states and notes the pair in m_keys; the native event filter compares key presses with
 * that table and queues the activated signal. Removal goes through the same table, so a grab
 * shared by two ids lasts until the last of them is gone. The connection is Qt's own: it is asked
 * for anew on each use and not closed here.
 */
#include "X11GlobalHotKeys.h"

#include "HotKeyMap.h"

#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// Null without an application object or when Qt runs on a platform other than X11; callers test
// for that before they use it.
xcb_connection_t* x11Connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// The lock keys that must not stop a hot key: CapsLock (Lock) and NumLock (Mod2 on every
// common keyboard map).
constexpr quint16 kLockVariants[] = {0, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK};
constexpr quint16 kIgnoredMask = XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK;

// The map is one row of perCode symbols for each keycode, so with min_keycode 8 and 7 symbols per
// code a match at index 210 is row 30, column 0, which is keycode 38. The result is 0 when there
// is no reply or no match; X11 keycodes start at 8, so 0 is free to mean that.
quint8 keycodeForKeySym(xcb_connection_t* c, quint32 keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, quint8(count)), nullptr);
    if (!reply)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    quint8 found = 0;
    // Prefer the key that gives the symbol without Shift; take a shifted one only when none does.
    for (int column = 0; column < perCode && !found; ++column) {
        for (int i = 0; i < count; ++i) {
            if (syms[i * perCode + column] == keysym) {
                found = quint8(first + i);
                break;
            }
        }
    }
    // syms points into the reply, so it is freed only after the search.
    std::free(reply);
    return found;
}

} // namespace

X11GlobalHotKeys::X11GlobalHotKeys(QObject* parent) : GlobalHotKeys(parent) {}

X11GlobalHotKeys::~X11GlobalHotKeys() {
    unregisterAll();
    if (m_filterInstalled && qApp)
        qApp->removeNativeEventFilter(this);
}

// The id's earlier key goes first, so after any failure the id has no hot key at all. The high 16
// bits of stored are the virtual key and the low 16 its flags: 0x00700002 gives key 0x70 and flags
// 0x0002.
HotKeyRegistration X11GlobalHotKeys::registerStoredHotKey(quint32 stored, int id) {
    unregisterHotKey(id);
    const quint32 virtualKey = stored >> 16;
    if (virtualKey == 0)
        return HotKeyRegistration::NoKey;
    xcb_connection_t* c = x11Connection();
    if (!c)
        return HotKeyRegistration::Unavailable;
    const quint32 keysym = KeySymForVirtualKey(virtualKey);
    const quint8 keycode = keysym ? keycodeForKeySym(c, keysym) : 0;
    if (!keycode)
        return HotKeyRegistration::UnknownKey;
    const quint16 modifiers = X11ModifiersForHotKeyFlags(stored & 0xFFFF);
    const xcb_window_t root = rootWindow(c);

    // All four requests go out before the first answer is awaited; the checked form keeps their
    // errors for xcb_request_check instead of the event queue.
    xcb_void_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i)
        cookies[i] = xcb_grab_key_checked(c, 1, root, quint16(modifiers | kLockVariants[i]), keycode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    bool refused = false;
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            refused = true; // BadAccess: another client holds this key
            std::free(error);
        }
    }
    const Grab grab{keycode, modifiers};
    if (refused) {
        // Half a hot key (working only with NumLock off, say) would puzzle more than none.
        ungrab(grab);
        return HotKeyRegistration::Refused;
    }
    m_keys.insert(id, grab);
    if (!m_filterInstalled) {
        qApp->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
    return HotKeyRegistration::Registered;
}

// Also called after a partly refused registration: the server releases only grabs this client
// holds, so the refused variants do no harm here. The flush sends the requests, since no reply is
// awaited that would push them out.
void X11GlobalHotKeys::ungrab(const Grab& grab) {
    xcb_connection_t* c = x11Connection();
    if (!c)
        return;
    const xcb_window_t root = rootWindow(c);
    for (quint16 variant : kLockVariants)
        xcb_ungrab_key(c, grab.keycode, root, quint16(grab.modifiers | variant));
    xcb_flush(c);
}

void X11GlobalHotKeys::unregisterHotKey(int id) {
    const auto it = m_keys.constFind(id);
    if (it == m_keys.constEnd())
        return;
    // Copied because the erase invalidates the iterator. The entry must be gone before the loop,
    // or it would find itself and keep the grab.
    const Grab grab = it.value();
    m_keys.erase(it);
    // Another id may share the same key (two settings set alike): keep its grab.
    for (const Grab& other : std::as_const(m_keys))
        if (other.keycode == grab.keycode && other.modifiers == grab.modifiers)
            return;
    ungrab(grab);
}

void X11GlobalHotKeys::unregisterAll() {
    // A copy of the ids, because unregisterHotKey changes m_keys while the loop runs.
    const QList<int> ids = m_keys.keys();
    for (int id : ids)
        unregisterHotKey(id);
}

bool X11GlobalHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || m_keys.isEmpty())
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events made by another client's send request; it is masked off before
    // the type is compared.
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
        return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Leaves Shift, Control, Mod1 and Mod4, so lock keys and held mouse buttons do not matter:
    // Control with NumLock arrives as 0x14 and compares as 0x04.
    const quint16 state =
        press->state & ~kIgnoredMask & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    for (auto it = m_keys.constBegin(); it != m_keys.constEnd(); ++it) {
        if (it->keycode == press->detail && it->modifiers == state) {
            // Queued: the command may open dialogs, which must not run inside the event filter.
            QMetaObject::invokeMethod(this, "activated", Qt::QueuedConnection, Q_ARG(int, it.key()));
            return true;
        }
    }
    return false;
}
