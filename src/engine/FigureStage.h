#pragma once

#include <QImage>
#include <QRect>

// The pictures of the speaking figures on the stage, as the figure logic drives them: the figure
// (imgAni; teacher or presenter), the presenter's mouth (imgMund) and the mouse picture beside him
// (imgMaus), plus the progress bar that shows the loading of frames (pb1). The window implements it
// with widgets; tests record what is shown.
enum class FigureImage
{
    Figure,
    Mouth,
    Mouse
};

class FigureStage
{
public:
    virtual ~FigureStage() = default;

    // The picture is drawn stretched over the image's geometry (client coordinates).
    virtual void setPicture(FigureImage which, const QImage &picture) = 0;
    virtual void setGeometry(FigureImage which, const QRect &rect) = 0;
    virtual QRect geometry(FigureImage which) const = 0;
    virtual void setVisible(FigureImage which, bool visible) = 0;
    virtual bool isVisible(FigureImage which) const = 0;

    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgress(int position) = 0;
    virtual void hideProgress() = 0;
};
