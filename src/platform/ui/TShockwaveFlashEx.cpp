/*
 * Turns mouse events on the clip surface into the control's signals and decides which of them the
 * clip may see. m_pressed links a press to its release: clicked needs a left press first, and the
 * popup menu needs a right press first.
 */
#include "TShockwaveFlashEx.h"

#include <QMenu>
#include <QMouseEvent>

TShockwaveFlashEx::TShockwaveFlashEx(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
}

TShockwaveFlashEx::~TShockwaveFlashEx() = default;

bool TShockwaveFlashEx::filterMouseEvent(QMouseEvent *event, QPoint pos)
{
    const Qt::KeyboardModifiers shift = event->modifiers();
    const Qt::MouseButton button = event->button();
    const QEvent::Type type = event->type();
    // Coordinates are cut to a signed 16-bit value, so 40000 becomes -25536.
    const int x = qint16(pos.x());
    const int y = qint16(pos.y());

    if (type == QEvent::MouseMove) {
        emit mouseMove(shift, x, y);
    } else if (type == QEvent::MouseButtonPress && button == Qt::LeftButton) {
        emit mouseDown(Qt::LeftButton, shift, x, y);
        m_pressed = true;
    } else if (type == QEvent::MouseButtonRelease && button == Qt::LeftButton) {
        emit mouseUp(Qt::LeftButton, shift, x, y);
        if (m_pressed)
            emit clicked();
        m_pressed = false;
    } else if (type == QEvent::MouseButtonPress && button == Qt::RightButton) {
        m_pressed = true;
    } else if (type == QEvent::MouseButtonRelease && button == Qt::RightButton) {
        // The popup opens at the cursor's screen position, and only while a menu is set and still
        // alive.
        if (m_popupMenu && m_pressed) {
            m_pressed = false;
            m_popupMenu->popup(event->globalPosition().toPoint());
        }
    }

    const bool leftClick =
        button == Qt::LeftButton &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick);
    const bool rightUp = button == Qt::RightButton && type == QEvent::MouseButtonRelease;
    const bool rightDown = button == Qt::RightButton && type == QEvent::MouseButtonPress;
    // A right press is hidden from the clip while Menu is false. Left presses, releases and double
    // clicks, and right releases, are hidden while LockMouseClick is on. The signals above fire
    // either way.
    return (rightDown && !m_menu) || ((leftClick || rightUp) && m_lockMouseClick);
}
