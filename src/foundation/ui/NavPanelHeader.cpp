/*
 * Draws a caption widget. The setters store the text and colours and schedule a repaint, and
 * paintEvent fills the whole rect with a left-to-right gradient, then draws the text inset by 8
 * pixels.
 */
#include "NavPanelHeader.h"

#include <QLinearGradient>
#include <QPainter>

// Both gradient ends start as the window colour, so the header looks flat until setGradient is
// called.
NavPanelHeader::NavPanelHeader(const QString &text, QWidget *parent)
    : QWidget(parent), m_text(text), m_from(palette().color(QPalette::Window)), m_to(palette().color(QPalette::Window)),
      m_textColor(palette().color(QPalette::WindowText))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

NavPanelHeader::~NavPanelHeader() = default;

void NavPanelHeader::setText(const QString &text)
{
    m_text = text;
    // The size hint depends on the text, so the layout must ask for it again.
    updateGeometry();
    update();
}

void NavPanelHeader::setGradient(const QColor &from, const QColor &to)
{
    m_from = from;
    m_to = to;
    update();
}

void NavPanelHeader::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

QSize NavPanelHeader::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_text) + 16, metrics.height() + 8);
}

void NavPanelHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().topRight());
    gradient.setColorAt(0, m_from);
    gradient.setColorAt(1, m_to);
    painter.fillRect(rect(), gradient);
    painter.setPen(m_textColor);
    painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
