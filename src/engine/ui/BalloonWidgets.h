#pragma once

#include "engine/BalloonStage.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

class QProgressBar;

// A picture of the balloon game: drawn at its own size from the top left corner and cut to the widget,
// its background colour (the bottom left pixel) transparent. Every press inside the widget is its own,
// reported with its position.
class BalloonPicture final : public QWidget
{
public:
    explicit BalloonPicture(QWidget *parent);
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }
    std::function<void(const QPoint &)> onPress;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage m_picture;
    QPixmap m_shown;
};

// The chest (imgChest) and the balloon (imgBall) of the test window, hidden until shown, and the
// window's progress bar of frame loading (pb1).
class BalloonWidgets final : public BalloonStage
{
public:
    BalloonWidgets(QWidget *window, QProgressBar *progress);

    void setPicture(BalloonImage which, const QImage &picture) override;
    QImage picture(BalloonImage which) const override;
    void setGeometry(BalloonImage which, const QRect &rect) override;
    QRect geometry(BalloonImage which) const override;
    void setVisible(BalloonImage which, bool visible) override;
    bool isVisible(BalloonImage which) const override;
    void showProgress() override;

    BalloonPicture *widget(BalloonImage which) const { return m_pictures[static_cast<size_t>(which)]; }
    void hideAll();

private:
    std::array<QPointer<BalloonPicture>, 2> m_pictures;
    QPointer<QProgressBar> m_progress;
};
