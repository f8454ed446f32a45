/*
 * Lets the user drag a divider while only a light tracker follows the mouse. A press records the
 * centre line as start and position, moves update the clamped position and the tracker, and the
 * release moves the bar and emits the distance. Positions are in the parent's coordinates, and
 * m_vertical, derived from the bar's shape on resize, picks the axis throughout.
 */
#include "SplitterBar.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Two 1-pixel lines, one before and one after the position, across the bar's length.
class Tracker : public QWidget {
public:
    Tracker(QWidget* parent, bool vertical) : QWidget(parent), m_vertical(vertical) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QColor(200, 200, 200));
        if (m_vertical) {
            // The tracker is 3 pixels across: lines at 0 and 2 leave pixel 1, the position itself,
            // uncovered.
            p.drawLine(0, 0, 0, height() - 1);
            p.drawLine(2, 0, 2, height() - 1);
        } else {
            p.drawLine(0, 0, width() - 1, 0);
            p.drawLine(0, 2, width() - 1, 2);
        }
    }

private:
    bool m_vertical;
};

} // namespace

SplitterBar::SplitterBar(QWidget* parent) : QWidget(parent) {
    // This cursor lasts until the first resize event, which sets one to match the bar's shape.
    setCursor(Qt::SplitHCursor);
}

void SplitterBar::resizeEvent(QResizeEvent*) {
    // Narrower than high: a vertical bar dragged sideways.
    m_vertical = width() < height();
    setCursor(m_vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

void SplitterBar::setRange(int minimum, int maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
}

int SplitterBar::centreLine() const {
    // A bar at x = 200 with width 3 has its centre line at 201.
    return m_vertical ? x() + width() / 2 : y() + height() / 2;
}

void SplitterBar::showTracker(bool shown) {
    if (!shown) {
        delete m_tracker;
        m_tracker = nullptr;
        return;
    }
    if (!m_tracker) {
        // The tracker is a child of the bar's parent, since a child of the bar would be clipped to
        // the bar.
        m_tracker = new Tracker(parentWidget(), m_vertical);
        m_tracker->show();
    }
    if (m_vertical)
        m_tracker->setGeometry(m_position - 1, y(), 3, height());
    else
        m_tracker->setGeometry(x(), m_position - 1, width(), 3);
    m_tracker->raise();
}

void SplitterBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_position = m_start = centreLine();
    showTracker(true);
}

void SplitterBar::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging)
        return;
    // Event positions are relative to the bar, while the range and m_position belong to the
    // parent.
    const QPoint point = mapToParent(event->position().toPoint());
    const int along = m_vertical ? point.x() : point.y();
    // A maximum below the minimum is raised to it: a range of 100 to 60 pins the position at 100.
    m_position = qBound(m_minimum, along, qMax(m_minimum, m_maximum));
    showTracker(true);
}

void SplitterBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    showTracker(false);
    m_dragging = false;
    // A click without a move gives 0; the bar stays where it is and moved(0) is still emitted.
    const int delta = m_position - m_start;
    if (m_vertical)
        move(m_position - width() / 2, y());
    else
        move(x(), m_position - height() / 2);
    emit moved(delta);
}

void SplitterBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    drawSunkenEdge(p, *this);
}

void drawSunkenEdge(QPainter& p, const QWidget& widget) {
    const int right = widget.width() - 1, bottom = widget.height() - 1;
    p.setPen(widget.palette().color(QPalette::Dark));
    p.drawLine(0, 0, right, 0);
    p.drawLine(0, 0, 0, bottom);
    // The light lines come last and so own the top right and bottom left corners.
    p.setPen(widget.palette().color(QPalette::Light));
    p.drawLine(0, bottom, right, bottom);
    p.drawLine(right, 0, right, bottom);
}
