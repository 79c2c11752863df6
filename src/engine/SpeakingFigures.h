#pragma once

#include "AnimationFrames.h"
#include "EngineParts.h"
#include "FigureStage.h"
#include "LipSync.h"

#include <QImage>
#include <QSize>
#include <QString>

class FigurePictures;
class TestRun;
struct TAnim;

// The two figures that speak in the lower left corner of the stage while a sound plays: the teacher,
// whose whole picture follows the loudness (frames a1..a3 and b1..b3 of "p02"), and the presenter,
// whose body frames can run as an animation while his mouth picture ("p04") opens and closes, with a
// mouse picture beside him that can fade in or out. Both share the figure picture, the frame
// dictionary and figurePlaced: the frames are loaded and the figure placed once, until figurePlaced is
// cleared.
class SpeakingFigures final : public PresenterFigure
{
public:
    SpeakingFigures(TestRun &run, FigureStage &stage, const FigurePictures &pictures);

    // True unless the run was aborted.
    bool PlayTeacher(const QString &item) override;
    // item: a sound item, or a pause of that many milliseconds. lastFrame -1 holds firstFrame; loop
    // restarts a forward run at its first frame; mouse: n > 0 shows picture p<n> of the folder (fading
    // in with fade), -n with fade fades p<n> out, -1 hides the mouse picture, -2 leaves it; withMouth
    // moves the mouth with the sound; stopAtLast ends the item when the last frame is reached. True
    // unless the run was aborted or the step is cut short; false at once when a navigation key is
    // pending.
    bool PlayPresenter(const QString &item, const QString &folder, int designWidth, int firstFrame, int lastFrame,
                       bool loop, int mouse, bool fade, bool withMouth, bool stopAtLast) override;
    // The figure grows or shrinks to the design width in ten steps, its bottom edge kept; afterwards it
    // is placed afresh by the next item.
    void ZoomPresenter(int designWidth) override;
    void HideFigure() override;
    void ReleaseFrames() override;

    AnimationFrames &frames() { return m_frames; }
    const LipSync &lipSync() const { return m_lipSync; }

private:
    class SoundGuard;
    struct Fade;

    // Loads the folder into a box of the design width and shows the starting frame at the figure's
    // place; figurePlaced when every frame was loaded.
    void placeFigure(const QString &folder, int designWidth, const QString &startFrame);
    // A new picture of the figure or the mouth, its top left corner kept.
    void showPicture(FigureImage which, const QImage &picture);
    void placeMouth(const TAnim *frame);
    void showPresenterFrame(int number);
    Fade prepareMouse(const QString &folder, int designWidth, int mouse, bool fade);
    // A box of the design width at the layout scale, five times as high (sized to fit by width).
    QSize stageBox(int designWidth) const;
    bool startSound(const QString &item);
    unsigned level() const;

    TestRun &m_run;
    FigureStage &m_stage;
    const FigurePictures &m_pictures;
    AnimationFrames m_frames;
    LipSync m_lipSync;
    QImage m_mousePicture;
};
