/*
 * Reads the desktop's windows from X properties and asks the window manager to bring one to the
 * front. The constructor opens a private connection and looks up the atoms once; the reads that
 * follow each send a request and wait for its reply. A null connection pointer stands for having
 * no display, and the methods here that talk to the server test it first and then answer with
 * nothing. The window list is built by passing the handles of the root's stacking list through
 * describe.
 */
#include "X11DesktopWindows.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

// Owns the connection and the atoms found on it. c stays null when no display could be opened, and
// the destructor then has nothing to close.
struct X11DesktopWindows::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t activeWindow = 0, clientListStacking = 0, wmName = 0, utf8 = 0, wmPid = 0, windowType = 0,
               typeDesktop = 0, supportingCheck = 0;

    ~Connection() {
        if (c) {
            xcb_disconnect(c);
        }
    }

    // The 0 lets the server create a name it does not know yet, so an atom is valid even if no
    // window uses it. XCB_ATOM_NONE comes back only when the request fails.
    xcb_atom_t atom(const char* name) const {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    }

    // The property's bytes; empty when the window does not have it.
    QByteArray property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, quint32 maxLongs = 1 << 16) const {
        // The length limit counts 4-byte units, so the default of 65536 reads at most 256 KiB. A
        // property that exists but holds nothing gives an array that is empty yet not null, which
        // available() relies on.
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, maxLongs), nullptr);
        QByteArray bytes;
        if (reply && reply->type != XCB_ATOM_NONE) {
            bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply)); // in bytes, whatever the format
        }
        free(reply);
        return bytes;
    }

    // Each handle takes 4 bytes, so 12 bytes give three; a missing property gives an empty list.
    QList<quint32> windows(xcb_window_t window, xcb_atom_t property) const {
        const QByteArray bytes = this->property(window, property, XCB_ATOM_WINDOW);
        QList<quint32> list;
        for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4) {
            list.append(*reinterpret_cast<const quint32*>(bytes.constData() + i));
        }
        return list;
    }
};

X11DesktopWindows::X11DesktopWindows(SessionKind session) : m_x(std::make_unique<Connection>()), m_session(session) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return;
    }
    int screenNumber = 0;
    m_x->c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the object must still be disconnected. Setting c to null then marks the display as absent
    // for the other methods and the destructor.
    if (xcb_connection_has_error(m_x->c)) {
        xcb_disconnect(m_x->c);
        m_x->c = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_x->c));
    // Steps to the screen the display name asks for: ":0.1" gives screenNumber 1 and so one step.
    // The test of rem stops at the end of the list.
    for (int i = 0; i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    m_x->root = screens.data->root;
    m_x->activeWindow = m_x->atom("_NET_ACTIVE_WINDOW");
    m_x->clientListStacking = m_x->atom("_NET_CLIENT_LIST_STACKING");
    m_x->wmName = m_x->atom("_NET_WM_NAME");
    m_x->utf8 = m_x->atom("UTF8_STRING");
    m_x->wmPid = m_x->atom("_NET_WM_PID");
    m_x->windowType = m_x->atom("_NET_WM_WINDOW_TYPE");
    m_x->typeDesktop = m_x->atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    m_x->supportingCheck = m_x->atom("_NET_SUPPORTING_WM_CHECK");
}

X11DesktopWindows::~X11DesktopWindows() = default;

// The stacking list is tested with isNull and not isEmpty: a desktop with no window open has an
// empty list and is still available.
bool X11DesktopWindows::available() {
    // A window manager that speaks EWMH names its check window on the root.
    return m_x->c && !m_x->windows(m_x->root, m_x->supportingCheck).isEmpty() &&
           !m_x->property(m_x->root, m_x->clientListStacking, XCB_ATOM_WINDOW).isNull();
}

quint32 X11DesktopWindows::foregroundWindow() {
    if (!m_x->c) {
        return 0;
    }
    // A window manager may also store 0 here when no window is active, which is passed on as it
    // is.
    const QList<quint32> active = m_x->windows(m_x->root, m_x->activeWindow);
    return active.isEmpty() ? 0 : active.first();
}

bool X11DesktopWindows::describe(quint32 handle, DesktopWindow* window) {
    if (!m_x->c || handle == 0) {
        return false;
    }
    // This reply doubles as the test that the window exists: for a closed one the server sends an
    // error and the reply is null. The caller's struct is not touched in that case.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(m_x->c, xcb_get_window_attributes(m_x->c, handle), nullptr);
    if (!attributes) {
        return false;
    }
    *window = DesktopWindow();
    window->handle = handle;
    window->visible = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    window->title = m_x->property(handle, m_x->wmName, m_x->utf8);
    // Clients that set no UTF-8 title are asked for the older WM_NAME.
    if (window->title.isEmpty()) {
        window->title = m_x->property(handle, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    }
    // One 4-byte unit is enough for a pid. Any other size means the window names none; pid then
    // stays 0 and executable empty.
    const QByteArray pid = m_x->property(handle, m_x->wmPid, XCB_ATOM_CARDINAL, 1);
    if (pid.size() == 4) {
        window->pid = *reinterpret_cast<const quint32*>(pid.constData());
        // The program file of the process; unreadable (another user's process) means unknown.
        window->executable = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(window->pid));
    }
    // The property holds two strings, each ended by a zero byte: "Navigator\0firefox-esr\0" splits
    // into the two names and an empty rest. value() gives an empty name where a part is missing.
    const QList<QByteArray> wmClass = m_x->property(handle, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    window->instanceName = QString::fromLatin1(wmClass.value(0));
    window->className = QString::fromLatin1(wmClass.value(1));
    const QByteArray types = m_x->property(handle, m_x->windowType, XCB_ATOM_ATOM);
    // A window may list several types in order of preference; one desktop entry among them is
    // enough.
    for (qsizetype i = 0; i + 4 <= types.size(); i += 4) {
        if (*reinterpret_cast<const quint32*>(types.constData() + i) == m_x->typeDesktop) {
            window->desktop = true;
        }
    }
    return true;
}

QList<DesktopWindow> X11DesktopWindows::windowsTopFirst() {
    QList<DesktopWindow> result;
    if (!m_x->c) {
        return result;
    }
    QList<quint32> stacking = m_x->windows(m_x->root, m_x->clientListStacking);
    std::reverse(stacking.begin(), stacking.end()); // the property lists the bottom first
    // A window closed since the list was read fails in describe and is left out.
    for (quint32 handle : stacking) {
        DesktopWindow window;
        if (describe(handle, &window)) {
            result.append(window);
        }
    }
    return result;
}

void X11DesktopWindows::activate(quint32 handle) {
    if (!m_x->c || handle == 0) {
        return;
    }
    // As a pager asks for it (source 2), which window managers honour without focus-stealing rules.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = handle;
    event.type = m_x->activeWindow;
    event.data.data32[0] = 2;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // The message goes to the root window, while event.window names the one to raise. The
    // substructure masks deliver it to the window manager, which decides whether to follow;
    // nothing is reported back.
    xcb_send_event(m_x->c, 0, m_x->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(m_x->c);
}
