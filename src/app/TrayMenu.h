#pragma once

#include <QList>
#include <QMenu>
#include <QString>

// Data of one owner-drawn item of the tray menu.
struct TrayMenuItem {
    bool header = false;
    QString text;
    bool hasImage = false;
    int bitmap = 0;
    bool separator = false;
};

// The tray menu, painted by the program: a header with the display name, a band down the left
// with the maker's name, 20 x 20 item images, etched separators and its own selection look.
class TrayMenu : public QMenu {
    Q_OBJECT
public:
    explicit TrayMenu(const QString& displayName, QWidget* parent = nullptr);

    // Adds an item with a command id (kept in the action's data) and a bitmap.
    QAction* addItem(int command, const QString& text, int bitmap);
    void addSeparatorItem();
    const TrayMenuItem* itemOf(const QAction* action) const;
    QAction* actionForCommand(int command) const;
    const QList<TrayMenuItem>& items() const { return m_items; }

    // The measuring rule: width 20 + 25 + max(100, text width); height 25 header, 6 separator,
    // 20 otherwise.
    QSize itemSize(const TrayMenuItem& item) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawItem(QPainter& p, const TrayMenuItem& item, const QRect& r, bool selected, bool enabled);

    QString m_displayName;
    QList<TrayMenuItem> m_items; // parallel to actions()
};
