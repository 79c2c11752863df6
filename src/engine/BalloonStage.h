#pragma once

#include <QImage>
#include <QRect>

// The pictures of the balloon game on the stage, as the game drives them: the chest (imgChest) and the
// balloon (imgBall), plus the progress bar that shows the loading of the presenter's frames (pb1). A
// picture is drawn at its own size from the top left corner of its geometry and cut to it; its
// background colour does not show. The window implements it with widgets.
enum class BalloonImage
{
    Chest,
    Balloon
};

class BalloonStage
{
public:
    virtual ~BalloonStage() = default;

    virtual void setPicture(BalloonImage which, const QImage &picture) = 0;
    virtual QImage picture(BalloonImage which) const = 0;
    virtual void setGeometry(BalloonImage which, const QRect &rect) = 0;
    virtual QRect geometry(BalloonImage which) const = 0;
    virtual void setVisible(BalloonImage which, bool visible) = 0;
    virtual bool isVisible(BalloonImage which) const = 0;
    virtual void showProgress() = 0;
};
