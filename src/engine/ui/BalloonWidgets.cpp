/*
 * Makes the two pictures of the balloon game as hidden child widgets of the window and drives its
 * progress bar of frame loading. Each picture is masked by the colour of its bottom left pixel and
 * takes every press on it. The accessors reach the widgets through QPointer, so a call on a
 * deleted widget does nothing or returns an empty image or rectangle.
 */
#include "BalloonWidgets.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>

BalloonPicture::BalloonPicture(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

void BalloonPicture::setPicture(const QImage &picture)
{
    m_picture = picture;
    // m_shown is the drawn copy that carries the mask, while m_picture keeps the unmasked image
    // that picture() returns; a null image gets no mask because pixel(0, height - 1) would lie
    // outside it.
    m_shown = QPixmap::fromImage(picture);
    if (!picture.isNull())
        m_shown.setMask(
            QBitmap::fromImage(picture.createMaskFromColor(picture.pixel(0, picture.height() - 1), Qt::MaskInColor)));
    update();
}

void BalloonPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_shown);
}

void BalloonPicture::mousePressEvent(QMouseEvent *event)
{
    // Accepted before the handler check, so the press never reaches the window beneath, even with
    // no handler set.
    event->accept();
    if (!onPress)
        return;
    try {
        onPress(event->position().toPoint());
    } catch (const std::exception &e) {
        qWarning("Click on the balloon game failed: %s", e.what());
    }
}

BalloonWidgets::BalloonWidgets(QWidget *window, QProgressBar *progress) : m_progress(progress)
{
    // The position of each name must match the BalloonImage value that widget() casts to an index.
    const char *names[] = {"imgChest", "imgBall"};
    for (size_t i = 0; i < m_pictures.size(); ++i) {
        m_pictures[i] = new BalloonPicture(window);
        m_pictures[i]->setObjectName(QLatin1String(names[i]));
    }
}

void BalloonWidgets::setPicture(BalloonImage which, const QImage &picture)
{
    if (BalloonPicture *w = widget(which))
        w->setPicture(picture);
}

QImage BalloonWidgets::picture(BalloonImage which) const
{
    const BalloonPicture *w = widget(which);
    return w ? w->picture() : QImage();
}

void BalloonWidgets::setGeometry(BalloonImage which, const QRect &rect)
{
    if (BalloonPicture *w = widget(which))
        w->setGeometry(rect);
}

QRect BalloonWidgets::geometry(BalloonImage which) const
{
    const BalloonPicture *w = widget(which);
    return w ? w->geometry() : QRect();
}

void BalloonWidgets::setVisible(BalloonImage which, bool visible)
{
    BalloonPicture *w = widget(which);
    if (!w)
        return;
    w->setVisible(visible);
    // Raising puts a newly shown picture above its sibling widgets.
    if (visible)
        w->raise();
}

bool BalloonWidgets::isVisible(BalloonImage which) const
{
    const BalloonPicture *w = widget(which);
    // isHidden reads the widget's own flag, so the answer holds even while the window itself is
    // not shown.
    return w && !w->isHidden();
}

void BalloonWidgets::showProgress()
{
    if (!m_progress)
        return;
    m_progress->show();
    m_progress->raise();
}

void BalloonWidgets::hideAll()
{
    for (const QPointer<BalloonPicture> &w : m_pictures) {
        if (w)
            w->hide();
    }
}
