#pragma once

#include <QLineEdit>

// A hot-key control: press a key with its modifiers and the control shows it ("Ctrl + Alt + W")
// and holds it in the stored form, the virtual-key code in the high word and the flags 1 Shift,
// 2 Ctrl, 4 Alt, 8 Super in the low word. Backspace or Delete alone set no key ("None"); Tab
// moves on as everywhere else.
class HotKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit HotKeyEdit(QWidget* parent = nullptr);

    quint32 hotKey() const { return m_hotKey; }
    // Shows a stored value; not a user change.
    void setHotKey(quint32 stored);

    // "Ctrl + Alt + W", or "None" for no key.
    static QString keyText(quint32 stored);
    // The virtual-key code of a Qt key; 0 when the control does not take that key.
    static quint32 virtualKeyForQtKey(int key);

signals:
    // The user set another key.
    void hotKeyChanged(quint32 stored);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    quint32 m_hotKey = 0;
};
