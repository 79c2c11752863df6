/*
 * Paints a frameless dialog's one-pixel border and a highlighted caption with the window title in
 * bold; a left press within CaptionHeight starts a system move.
 */
#include "DrawnFrameDialog.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

DrawnFrameDialog::DrawnFrameDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | flags)
{
}

void DrawnFrameDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    p.setPen(pal.color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // Inside the border and 18 pixels high (22 - 3 - 1), so one pixel row stays free above the
    // client area at 22.
    const QRect caption(Border, Border, width() - 2 * Border, CaptionHeight - Border - 1);
    p.fillRect(caption, pal.color(QPalette::Highlight));
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(pal.color(QPalette::HighlightedText));
    p.drawText(caption.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, windowTitle());
}

void DrawnFrameDialog::mousePressEvent(QMouseEvent *event)
{
    // The caption moves the dialog, as a window manager's title bar would.
    if (event->button() == Qt::LeftButton && event->position().y() < CaptionHeight && windowHandle())
        windowHandle()->startSystemMove();
    // Passed on after the move starts, so the dialog still sees the press.
    QDialog::mousePressEvent(event);
}
