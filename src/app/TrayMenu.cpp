/*
 * Draws and measures the tray menu itself instead of leaving it to the platform style. Each action
 * added through the menu's own methods gets an entry at the same index in m_items, and painting
 * and lookup rely on that match. TrayMenuStyle feeds itemSize into Qt's layout, so the rectangles
 * that paintEvent gets from actionGeometry follow the program's rule. paintEvent then draws item
 * by item and puts the left band on top.
 */
#include "TrayMenu.h"

#include "Images.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

const QColor kBandTop(30, 30, 136);
const QColor kBandBottom(129, 129, 255);

// Sizes the menu's items by the program's own measuring rule and takes away the style's frame
// and margins, so that the left band starts at the menu's edge.
class TrayMenuStyle : public QProxyStyle {
public:
    explicit TrayMenuStyle(TrayMenu* menu) : m_menu(menu) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_MenuPanelWidth:
        case PM_MenuHMargin:
        case PM_MenuVMargin:
        case PM_MenuDesktopFrameWidth:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        // Other widgets and content types keep the base style's sizes.
        if (type == CT_MenuItem && widget == m_menu) {
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            if (item) {
                // The option does not carry the menu's own item data, so a probe is rebuilt from
                // its type, state and text. The header is recognised as a disabled item whose text
                // equals m_header, which therefore has to match the header action's text.
                TrayMenuItem probe;
                probe.separator = item->menuItemType == QStyleOptionMenuItem::Separator;
                probe.header = !probe.separator && !(item->state & State_Enabled) && item->text == m_header;
                probe.text = item->text;
                // The system gives every menu item the check mark's width on top of what it measures.
                return m_menu->itemSize(probe) + QSize(probe.separator || probe.header ? 0 : 12, 0);
            }
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void setHeader(const QString& text) { m_header = text; }

private:
    TrayMenu* m_menu;
    QString m_header;
};

} // namespace

TrayMenu::TrayMenu(const QString& displayName, QWidget* parent) : QMenu(parent), m_displayName(displayName) {
    auto* style = new TrayMenuStyle(this);
    style->setHeader(displayName);
    // QWidget::setStyle does not take ownership, so the menu is made the parent and deletes the
    // style with itself.
    style->setParent(this);
    setStyle(style);
    // The header: disabled, carrying the command of the first real item, as the menu always had.
    QAction* header = addAction(displayName);
    header->setEnabled(false);
    // Entry 0 belongs to the header; from here on each added action needs one entry in the same
    // order.
    m_items.append({true, displayName, false, 0, false});
}

QAction* TrayMenu::addItem(int command, const QString& text, int bitmap) {
    QAction* action = addAction(text);
    action->setData(command);
    // A size of 1 means that only the header exists, so this is the first item and the header
    // takes its command. A separator added before it would make the size 2 and leave the header
    // without one.
    if (m_items.size() == 1)
        actions().constFirst()->setData(command);
    // Bitmap 0 stands for an item without a picture.
    m_items.append({false, text, bitmap != 0, bitmap, false});
    return action;
}

void TrayMenu::addSeparatorItem() {
    addSeparator();
    m_items.append({false, QString(), false, 0, true});
}

const TrayMenuItem* TrayMenu::itemOf(const QAction* action) const {
    // An action of another menu gives index -1 and so nullptr. The pointer returned leads into
    // m_items, and adding items later can invalidate it.
    const int i = int(actions().indexOf(const_cast<QAction*>(action)));
    return i >= 0 && i < m_items.size() ? &m_items.at(i) : nullptr;
}

QAction* TrayMenu::actionForCommand(int command) const {
    const QList<QAction*> list = actions();
    // The search starts after the header, which shares the first item's command and would
    // otherwise be returned, disabled, in its place.
    for (int i = 1; i < list.size(); ++i)
        if (!list.at(i)->isSeparator() && list.at(i)->data().toInt() == command)
            return list.at(i);
    return nullptr;
}

QSize TrayMenu::itemSize(const TrayMenuItem& item) const {
    // A text 80 wide counts as 100 and gives 145; one 130 wide gives 175. The style adds 12 more
    // for ordinary items.
    const int width = 20 + 25 + qMax(100, QFontMetrics(font()).horizontalAdvance(item.text));
    const int height = item.header ? 25 : item.separator ? 6 : 20;
    return {width, height};
}

void TrayMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // QMenu's own painting is not called, so the background has to be filled here as well.
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QList<QAction*> list = actions();
    // An action added past addItem and addSeparatorItem can have no entry, and the second bound
    // stops before reading one.
    for (int i = 0; i < list.size() && i < m_items.size(); ++i) {
        QAction* action = list.at(i);
        const QRect r = actionGeometry(action);
        drawItem(p, m_items.at(i), r, action == activeAction() && action->isEnabled(), action->isEnabled());
    }

    // The left band below the header, with the maker's name reading upwards at its bottom.
    const QRect band(0, 25, 25, height() - 25);
    // The band begins at 25, the header's height in itemSize; the two must change together.
    QLinearGradient gradient(band.topLeft(), band.bottomLeft());
    gradient.setColorAt(0, kBandTop);
    gradient.setColorAt(1, kBandBottom);
    p.fillRect(band, gradient);
    QFont maker(QStringLiteral("Tahoma"));
    maker.setItalic(true);
    maker.setPixelSize(18);
    p.setFont(maker);
    p.setPen(Qt::white);
    p.save();
    p.translate(band.left() + 20, band.bottom() - 4);
    // After the turn the text runs upwards from the translated origin, with its baseline 20 pixels
    // into the 25-pixel band.
    p.rotate(-90);
    p.drawText(0, 0, QStringLiteral("Tallowmere"));
    p.restore();
}

void TrayMenu::drawItem(QPainter& p, const TrayMenuItem& item, const QRect& r, bool selected, bool enabled) {
    const QColor menu = palette().color(QPalette::Window);
    // Items start at 26, clear of the band that is painted over columns 0 to 24 afterwards.
    const QRect body(r.left() + 26, r.top(), r.width() - 26, r.height());

    if (item.header) {
        QLinearGradient gradient(r.topLeft(), r.topRight());
        gradient.setColorAt(0, kBandTop);
        gradient.setColorAt(1, kBandBottom);
        p.fillRect(r, gradient);
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, item.text);
        p.setPen(kBandTop);
        // drawRect with a thin pen reaches one pixel past the rectangle's width and height, hence
        // the -1.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        return;
    }
    if (item.separator) {
        p.fillRect(body, menu);
        // In a 6-pixel separator the dark line falls on row 3 and the light one on row 4, which
        // looks etched.
        const int y = r.top() + r.height() / 2;
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(body.left() + 2, y, body.right() - 2, y);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(body.left() + 2, y + 1, body.right() - 2, y + 1);
        return;
    }

    const QColor background = selected ? palette().color(QPalette::Highlight) : menu;
    const QColor text = selected ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text);
    const QColor frame = selected ? QColor(Qt::white) : menu;
    p.fillRect(body, menu);

    const QRect imageBox(r.left() + 26, r.top(), 20, 20);
    // With a picture the highlight starts right of it, at 46, otherwise at 26. QRect::right() is
    // the last column inside, hence the + 1: an item 157 wide from 0 has right 156, giving 156 -
    // 46 + 1 = 111 columns.
    const QRect textArea(item.hasImage ? r.left() + 46 : body.left(), r.top(),
                         r.right() - (item.hasImage ? r.left() + 46 : body.left()) + 1, r.height());
    p.fillRect(textArea, background);
    p.setPen(frame);
    p.drawRect(textArea.adjusted(0, 0, -1, -1));
    p.setFont(font());
    p.setPen(enabled ? text : palette().color(QPalette::Disabled, QPalette::Text));
    // Text starts at 50 with or without a picture, so the items line up.
    p.drawText(QRect(r.left() + 50, r.top(), r.right() - r.left() - 50, r.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.text);
    if (item.hasImage) {
        p.drawPixmap(imageBox.topLeft(), MenuItemImage(item.bitmap));
        if (selected) {
            // A raised edge round the picture of the selected item.
            p.setPen(palette().color(QPalette::Light));
            p.drawLine(imageBox.topLeft(), imageBox.topRight());
            p.drawLine(imageBox.topLeft(), imageBox.bottomLeft());
            p.setPen(palette().color(QPalette::Dark));
            p.drawLine(imageBox.bottomLeft(), imageBox.bottomRight());
            p.drawLine(imageBox.topRight(), imageBox.bottomRight());
        }
    }
}
