/*
 * Paints a mouse-transparent rectangular outline as four filled bands instead of a stroked pen, so
 * the whole band lies inside the widget's rectangle.
 */
#include "StageFrame.h"

#include <QPainter>

StageFrame::StageFrame(QWidget *parent, int penWidth, const QColor &colour)
    : QWidget(parent), m_penWidth(penWidth), m_colour(colour)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

StageFrame::~StageFrame() = default;

void StageFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    // The band is capped at half the width and height, rounded up. With pen 8, a widget 5 pixels
    // wide gets 3-pixel bands.
    const int pen = std::min({m_penWidth, (w + 1) / 2, (h + 1) / 2});
    p.fillRect(0, 0, w, pen, m_colour);
    p.fillRect(0, h - pen, w, pen, m_colour);
    p.fillRect(0, pen, pen, h - 2 * pen, m_colour);
    p.fillRect(w - pen, pen, pen, h - 2 * pen, m_colour);
}
