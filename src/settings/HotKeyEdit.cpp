/*
 * A line edit that takes a key combination instead of text. keyPressEvent turns the Qt key into a
 * virtual key code, packs it with the modifier flags into one 32-bit number and hands it to
 * setHotKey, which keeps it and shows it through keyText. The code sits in the upper 16 bits and
 * the flags in the lower: 1 Shift, 2 Ctrl, 4 Alt, 8 Super. Zero means no hot key.
 */
#include "HotKeyEdit.h"

#include <QKeyEvent>

HotKeyEdit::HotKeyEdit(QWidget* parent) : QLineEdit(parent) {
    // Typing must not change the text, which is only ever set from the stored key.
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setText(keyText(0));
}

// Sends no signal; keyPressEvent does that itself, so code can set a key without it looking like
// user input.
void HotKeyEdit::setHotKey(quint32 stored) {
    m_hotKey = stored;
    setText(keyText(stored));
}

// Letters and digits have the same number in Qt and as virtual keys, so a cast will do; F5 becomes
// 0x70 + 4 = 0x74. Zero means the control does not take the key.
quint32 HotKeyEdit::virtualKeyForQtKey(int key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return quint32(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + quint32(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Pause:
        return 0x13;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_Print:
        return 0x2C;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Semicolon:
        return 0xBA;
    case Qt::Key_Equal:
        return 0xBB;
    case Qt::Key_Comma:
        return 0xBC;
    case Qt::Key_Minus:
        return 0xBD;
    case Qt::Key_Period:
        return 0xBE;
    case Qt::Key_Slash:
        return 0xBF;
    case Qt::Key_QuoteLeft:
        return 0xC0;
    case Qt::Key_BracketLeft:
        return 0xDB;
    case Qt::Key_Backslash:
        return 0xDC;
    case Qt::Key_BracketRight:
        return 0xDD;
    case Qt::Key_Apostrophe:
        return 0xDE;
    default:
        return 0;
    }
}

// For example 0x00530006 splits into key 0x53, the letter S, and flags 6 = 2 + 4, and gives "Ctrl
// + Alt + S".
QString HotKeyEdit::keyText(quint32 stored) {
    const quint32 key = stored >> 16;
    const quint32 flags = stored & 0xFFFF;
    if (key == 0)
        return QStringLiteral("None");
    QStringList parts;
    if (flags & 2)
        parts << QStringLiteral("Ctrl");
    if (flags & 1)
        parts << QStringLiteral("Shift");
    if (flags & 4)
        parts << QStringLiteral("Alt");
    if (flags & 8)
        parts << QStringLiteral("Super");
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        parts << QString(QChar(char16_t(key)));
    else if (key >= 0x70 && key <= 0x87)
        parts << QStringLiteral("F%1").arg(key - 0x6F);
    else {
        // The other keys the control takes, named by their Qt key.
        for (int k = Qt::Key_Space; k <= Qt::Key_AsciiTilde; ++k)
            if (virtualKeyForQtKey(k) == key) {
                // There is no reverse table, so each Qt key is tried until one maps to the code:
                // 0xBC is found at the comma. A key added to virtualKeyForQtKey is named only if
                // it lies in one of the two ranges searched.
                parts << QKeySequence(k).toString(QKeySequence::NativeText);
                return parts.join(QStringLiteral(" + "));
            }
        for (int k = Qt::Key_Insert; k <= Qt::Key_PageDown; ++k)
            if (virtualKeyForQtKey(k) == key) {
                parts << QKeySequence(k).toString(QKeySequence::NativeText);
                return parts.join(QStringLiteral(" + "));
            }
        // Reached for a stored code that no key here produces; 0x5B shows as "Key 91".
        parts << QStringLiteral("Key %1").arg(key);
    }
    return parts.join(QStringLiteral(" + "));
}

bool HotKeyEdit::event(QEvent* e) {
    // Tab and Backtab keep moving the focus; every other key belongs to the control.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return QWidget::event(e);
    }
    return QLineEdit::event(e);
}

void HotKeyEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // The keypad flag is masked out, so Delete on the keypad clears the key too. With Ctrl or
    // Shift held nothing is cleared.
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && !(mods & ~Qt::KeypadModifier)) {
        if (m_hotKey != 0) {
            setHotKey(0);
            emit hotKeyChanged(0);
        }
        return;
    }
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Left to the page and its dialog (the page keeps them from closing anything).
        event->ignore();
        return;
    }
    const quint32 vk = virtualKeyForQtKey(key);
    if (vk == 0)
        return; // a modifier alone, or a key the control does not take
    quint32 flags = 0;
    if (mods & Qt::ShiftModifier)
        flags |= 1;
    if (mods & Qt::ControlModifier)
        flags |= 2;
    if (mods & Qt::AltModifier)
        flags |= 4;
    if (mods & Qt::MetaModifier)
        flags |= 8;
    // Ctrl+Shift+F gives 0x46 in the upper half and 2 + 1 = 3 in the lower, so 0x00460003.
    const quint32 stored = (vk << 16) | flags;
    // Pressing the same combination again sends no signal.
    if (stored != m_hotKey) {
        setHotKey(stored);
        emit hotKeyChanged(stored);
    }
}
