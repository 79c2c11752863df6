/*
 * Shows one of four held pictures. setPicture sets the normal one, and the enter, leave, press and
 * release handlers swap in the hover or click picture through showPicture when that swap is on and
 * its picture is set. m_inside and m_buttonDown remember where the mouse is and whether a button
 * is held, so a release restores the hover or the normal picture as fits.
 */
#include "TXImage.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

bool isSwapButton(Qt::MouseButton button)
{
    return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
}

} // namespace

TXImage::TXImage(QWidget *parent) : QWidget(parent) {}

TXImage::~TXImage() = default;

void TXImage::setPicture(const QImage &picture)
{
    m_normal = picture;
    showPicture(picture);
}

void TXImage::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on && !m_shown.isNull())
        resize(m_shown.size());
}

QSize TXImage::sizeHint() const
{
    return m_shown.isNull() ? QWidget::sizeHint() : m_shown.size();
}

void TXImage::showPicture(const QImage &picture)
{
    m_shown = picture;
    // A null picture leaves the size alone.
    if (m_autoSize && !picture.isNull())
        resize(picture.size());
    updateGeometry();
    update();
}

void TXImage::DoMouseEnter()
{
    emit OnMouseEnter(this);
}

void TXImage::DoMouseLeave()
{
    emit OnMouseLeave(this);
}

void TXImage::DoMouseButtonDown()
{
    emit OnMouseButtonDown(this);
}

void TXImage::DoMouseButtonUp()
{
    emit OnMouseButtonUp(this);
}

void TXImage::enterEvent(QEnterEvent *event)
{
    if (swapsOnHover()) {
        // A button still held from a press on the control keeps the click picture when the mouse
        // comes back.
        showPicture(m_buttonDown ? m_click : m_hover);
        m_inside = true;
    }
    DoMouseEnter();
    QWidget::enterEvent(event);
}

void TXImage::leaveEvent(QEvent *event)
{
    if (swapsOnHover()) {
        m_inside = false;
        showPicture(m_buttonDown ? m_click : m_normal);
    }
    DoMouseLeave();
    QWidget::leaveEvent(event);
}

void TXImage::mousePressEvent(QMouseEvent *event)
{
    // Other buttons, such as extra side buttons, only raise OnMouseDown.
    if (isSwapButton(event->button())) {
        if (swapsOnClick()) {
            showPicture(m_click);
            m_buttonDown = true;
        }
        DoMouseButtonDown();
    }
    emit OnMouseDown(this, event->button(), event->position().toPoint());
    // Handled here: the press must not travel on to the window below as a click on the background.
    event->accept();
}

void TXImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (isSwapButton(event->button())) {
        if (swapsOnClick()) {
            m_buttonDown = false;
            // Releasing inside with hover on shows the hover picture; outside, the normal one.
            showPicture(m_hoverEnabled && m_inside ? m_hover : m_normal);
        }
        DoMouseButtonUp();
    }
    emit OnMouseUp(this, event->button(), event->position().toPoint());
    event->accept();
}

void TXImage::paintEvent(QPaintEvent *)
{
    if (m_shown.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_shown);
}
