/*
 * Draws the program's pictures with QPainter instead of loading image files. Two drawings feed
 * them: the quill mark for the program icon and the product picture, and the numbered glyphs for
 * toolbar, menu and report images. Coordinates are fractions of the target rectangle, so one
 * drawing serves several sizes. The public functions create a transparent pixmap, paint into it
 * and return it, except PaintProgramIcon, which paints with the caller's painter.
 */
#include "Images.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kDeep(30, 30, 136);
const QColor kLight(129, 129, 255);

// A quill over a page: the program's mark, also the tray icon.
void drawQuill(QPainter& p, const QRectF& r) {
    // The outline grows with the picture: 1 pixel at 16 wide, 4 at 64.
    p.setPen(QPen(kDeep, r.width() / 16));
    p.setBrush(Qt::white);
    p.drawRect(r.adjusted(r.width() * 0.15, r.height() * 0.1, -r.width() * 0.3, -r.height() * 0.05));
    // In a 100 x 100 box the feather starts at its nib (25, 90), curves up to the tip (95, 0), and
    // the second curve comes back to the nib, which closes the shape for filling. It is drawn
    // after the page so that it lies on top.
    QPainterPath feather;
    feather.moveTo(r.left() + r.width() * 0.25, r.bottom() - r.height() * 0.1);
    feather.cubicTo(r.left() + r.width() * 0.4, r.top() + r.height() * 0.4, r.left() + r.width() * 0.7,
                    r.top() + r.height() * 0.1, r.right() - r.width() * 0.05, r.top());
    feather.cubicTo(r.right() - r.width() * 0.2, r.top() + r.height() * 0.45, r.left() + r.width() * 0.5,
                    r.bottom() - r.height() * 0.3, r.left() + r.width() * 0.25, r.bottom() - r.height() * 0.1);
    p.setBrush(kLight);
    p.drawPath(feather);
}

// Leaves its pen, brush and font set on the painter, so a caller that goes on painting must set
// its own.
void drawGlyph(QPainter& p, int resource, const QRectF& r) {
    const qreal w = r.width(), h = r.height();
    const QPointF c = r.center();
    p.setRenderHint(QPainter::Antialiasing);
    // The lower limit keeps small images readable: a 20 pixel menu image has w = 16, and 16 / 14 =
    // 1.14 is raised to 1.5, while a 40 pixel toolbar image has w = 36 and gets about 2.6.
    QPen pen(kDeep, qMax(1.5, w / 14));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    switch (resource) {
    case 98: // Tools: a spanner-like cross
        p.drawLine(QPointF(r.left() + w * 0.2, r.bottom() - h * 0.2), QPointF(r.right() - w * 0.3, r.top() + h * 0.3));
        p.setBrush(kLight);
        // Drawn after the handle, so the filled head covers the end of the line.
        p.drawEllipse(QPointF(r.right() - w * 0.3, r.top() + h * 0.3), w * 0.14, h * 0.14);
        break;
    case 24:
    case 89: { // Help: a question mark in a ring
        p.setBrush(kLight);
        p.drawEllipse(c, w * 0.32, h * 0.32);
        QFont f = p.font();
        f.setBold(true);
        // The size is cut to whole pixels: h = 28 gives 12.6 and so 12, h = 16 gives 7.
        f.setPixelSize(int(h * 0.45));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case 96: // New: a page with a plus
    case 97: // Duplicate: two pages
        p.setBrush(Qt::white);
        // The rear page must be drawn first; the white fill of the front page then hides the part
        // where they overlap.
        if (resource == 97)
            p.drawRect(QRectF(r.left() + w * 0.38, r.top() + h * 0.12, w * 0.34, h * 0.6));
        p.drawRect(QRectF(r.left() + w * 0.28, r.top() + h * 0.25, w * 0.34, h * 0.6));
        if (resource == 96) {
            // Both strokes of the plus cross at 0.05 w and 0.05 h from the centre and reach 0.1 to
            // each side.
            p.drawLine(QPointF(c.x() - w * 0.05, c.y() + h * 0.05), QPointF(c.x() + w * 0.15, c.y() + h * 0.05));
            p.drawLine(QPointF(c.x() + w * 0.05, c.y() - h * 0.05), QPointF(c.x() + w * 0.05, c.y() + h * 0.15));
        }
        break;
    case 67: // Delete: a cross
    case 25:
    case 88: // Exit: a door arrow
        if (resource == 67) {
            p.setPen(QPen(QColor(180, 30, 30), w / 10, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(c.x() - w * 0.15, c.y() - h * 0.2), QPointF(c.x() + w * 0.15, c.y() + h * 0.2));
            p.drawLine(QPointF(c.x() + w * 0.15, c.y() - h * 0.2), QPointF(c.x() - w * 0.15, c.y() + h * 0.2));
        } else {
            p.drawRect(QRectF(r.left() + w * 0.3, r.top() + h * 0.15, w * 0.3, h * 0.7));
            p.drawLine(QPointF(c.x(), c.y()), QPointF(r.right() - w * 0.12, c.y()));
            p.drawLine(QPointF(r.right() - w * 0.22, c.y() - h * 0.1), QPointF(r.right() - w * 0.12, c.y()));
            p.drawLine(QPointF(r.right() - w * 0.22, c.y() + h * 0.1), QPointF(r.right() - w * 0.12, c.y()));
        }
        break;
    case 94:
    case 92: // Lock: a padlock
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so 0
        // to 180 * 16 is the upper half of the ellipse: the shackle.
        p.drawArc(QRectF(c.x() - w * 0.13, r.top() + h * 0.15, w * 0.26, h * 0.4), 0, 180 * 16);
        p.setBrush(kLight);
        p.drawRect(QRectF(c.x() - w * 0.2, c.y() - h * 0.05, w * 0.4, h * 0.35));
        break;
    case 26: // Save: a disk
        p.setBrush(kLight);
        p.drawRect(QRectF(c.x() - w * 0.22, c.y() - h * 0.3, w * 0.44, h * 0.6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(c.x() - w * 0.12, c.y() - h * 0.3, w * 0.24, h * 0.2));
        break;
    case 87: // About: an "i"
        p.setBrush(kLight);
        p.drawEllipse(c, w * 0.4, h * 0.4);
        p.setPen(QPen(Qt::white, w / 8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x(), c.y() - h * 0.02), QPointF(c.x(), c.y() + h * 0.22));
        // With the round cap a single point comes out as a dot as wide as the pen.
        p.drawPoint(QPointF(c.x(), c.y() - h * 0.2));
        break;
    case 90: // Open Main Window: a window
        p.setBrush(Qt::white);
        p.drawRect(r.adjusted(w * 0.1, h * 0.15, -w * 0.1, -h * 0.15));
        p.setBrush(kDeep);
        p.drawRect(QRectF(r.left() + w * 0.1, r.top() + h * 0.15, w * 0.8, h * 0.18));
        break;
    case 93: // Check the latest version: a circular arrow
        p.setBrush(Qt::NoBrush);
        // The arc starts at 30 degrees and spans 300, which leaves a gap of 60 degrees on the
        // right.
        p.drawArc(r.adjusted(w * 0.15, h * 0.15, -w * 0.15, -h * 0.15), 30 * 16, 300 * 16);
        p.drawLine(QPointF(r.right() - w * 0.2, r.top() + h * 0.2), QPointF(r.right() - w * 0.2, r.top() + h * 0.4));
        break;
    case 95: // Open browser: a globe
        p.setBrush(kLight);
        p.drawEllipse(c, w * 0.4, h * 0.4);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, w / 16));
        p.drawEllipse(c, w * 0.18, h * 0.4);
        p.drawLine(QPointF(c.x() - w * 0.4, c.y()), QPointF(c.x() + w * 0.4, c.y()));
        break;
    default: // 31, the gap, and anything else: nothing
        break;
    }
}

// A new pixmap has undefined contents, hence the transparent fill before painting. The glyph keeps
// a margin of 2 pixels on each side, so 40 x 32 leaves 36 x 28 to draw in.
QPixmap drawn(int resource, int w, int h) {
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    drawGlyph(p, resource, QRectF(2, 2, w - 4, h - 4));
    return pixmap;
}

} // namespace

void PaintProgramIcon(QPainter& p, const QRectF& r) {
    p.setRenderHint(QPainter::Antialiasing);
    drawQuill(p, r);
}

QPixmap ToolbarImage(int resource) {
    return drawn(resource, 40, 32);
}

QPixmap MenuItemImage(int resource) {
    return drawn(resource, 20, 20);
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        drawQuill(p, QRectF(0, 0, size, size));
        // Painting must end before the icon takes its copy of the pixmap.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPixmap ProductPicture() {
    QPixmap pixmap(153, 165);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The square is centred: 4 pixels remain left and right (4 + 145 + 4 = 153), 10 above and
    // below (10 + 145 + 10 = 165).
    drawQuill(p, QRectF(4, 10, 145, 145));
    p.end();
    return pixmap;
}

// Borrows the menu glyphs: the question mark for a question, the "i" for the other kinds.
QPixmap ReportIconImage(ReportIcon icon) {
    return MenuItemImage(icon == ReportIcon::Question ? 89 : 87);
}
