#pragma once

#include <QWidget>

class QPainter;

// A sunken edge around the whole widget: shadow top and left, highlight bottom and right.
void drawSunkenEdge(QPainter& painter, const QWidget& widget);

// The 3-pixel divider between the navigation panel and the page host. Dragging shows a tracker
// (two thin lines) clamped to the range the main window sets; on release the bar moves there and
// reports how far it went.
class SplitterBar : public QWidget {
    Q_OBJECT
public:
    explicit SplitterBar(QWidget* parent);

    bool vertical() const { return m_vertical; }
    void setRange(int minimum, int maximum);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    bool dragging() const { return m_dragging; }
    int trackerPosition() const { return m_position; }

signals:
    // The signed distance the divider moved, in pixels.
    void moved(int delta);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int centreLine() const;
    void showTracker(bool shown);

    bool m_vertical = true;
    bool m_dragging = false;
    int m_position = 0;
    int m_start = 0;
    int m_minimum = 0;
    int m_maximum = 0;
    QWidget* m_tracker = nullptr;
};
