/*
 * Creates three hidden, scaled and translucent labels on the window (imgAni, imgMund, imgMaus) and
 * drives the window's progress bar. Each picture is masked by the colour of its bottom left pixel.
 * QPointer members make any call on a deleted label or bar do nothing or return an empty
 * rectangle. setVisible raises a label it shows and keeps a visible mouth in front of a figure
 * that is shown.
 */
#include "FigureWidgets.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QProgressBar>

StageLabel::StageLabel(QWidget *parent) : QLabel(parent)
{
    // The pixmap is stretched to whatever geometry setGeometry gives the label.
    setScaledContents(true);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

void StageLabel::mousePressEvent(QMouseEvent *event)
{
    // Accepted first, so the press stays with the label and never reaches the window, whether or
    // not a handler is set.
    event->accept();
    if (!onPress)
        return;
    try {
        onPress();
    } catch (const std::exception &e) {
        qWarning("Click on a figure failed: %s", e.what());
    }
}

FigureWidgets::FigureWidgets(QWidget *window, QProgressBar *progress) : m_progress(progress)
{
    // Created in this order, the mouth and the mouse picture stand above the figure.
    const char *names[] = {"imgAni", "imgMund", "imgMaus"};
    for (size_t i = 0; i < m_labels.size(); ++i) {
        m_labels[i] = new StageLabel(window);
        m_labels[i]->setObjectName(QLatin1String(names[i]));
    }
}

void FigureWidgets::setPicture(FigureImage which, const QImage &picture)
{
    StageLabel *l = label(which);
    if (!l)
        return;
    // Transparent as the stage's pictures are: the colour of the bottom left pixel does not show.
    QPixmap pixmap = QPixmap::fromImage(picture);
    // A null image gets no mask, since pixel(0, height - 1) would lie outside it.
    if (!picture.isNull())
        pixmap.setMask(
            QBitmap::fromImage(picture.createMaskFromColor(picture.pixel(0, picture.height() - 1), Qt::MaskInColor)));
    l->setPixmap(pixmap);
}

void FigureWidgets::setGeometry(FigureImage which, const QRect &rect)
{
    if (StageLabel *l = label(which))
        l->setGeometry(rect);
}

QRect FigureWidgets::geometry(FigureImage which) const
{
    const StageLabel *l = label(which);
    return l ? l->geometry() : QRect();
}

void FigureWidgets::setVisible(FigureImage which, bool visible)
{
    StageLabel *l = label(which);
    if (!l)
        return;
    l->setVisible(visible);
    // Raising a label puts it above all its siblings, which is why a raised figure needs the mouth
    // raised again after it.
    if (visible)
        l->raise();
    // The mouth stays in front of the figure it belongs to.
    if (which == FigureImage::Figure && visible && label(FigureImage::Mouth) && label(FigureImage::Mouth)->isVisible())
        label(FigureImage::Mouth)->raise();
}

bool FigureWidgets::isVisible(FigureImage which) const
{
    const StageLabel *l = label(which);
    // isHidden reads the label's own flag, so the answer holds even while the window is not shown.
    return l && !l->isHidden();
}

void FigureWidgets::setProgressMaximum(int maximum)
{
    if (m_progress)
        m_progress->setMaximum(maximum);
}

void FigureWidgets::setProgress(int position)
{
    if (m_progress)
        m_progress->setValue(position);
}

void FigureWidgets::hideProgress()
{
    if (m_progress)
        m_progress->hide();
}

void FigureWidgets::hideAll()
{
    // Only the labels are hidden here; the progress bar has its own hideProgress.
    for (const QPointer<StageLabel> &l : m_labels) {
        if (l)
            l->hide();
    }
}
