#pragma once

#include <QPoint>
#include <QString>

// The routines that the run loop calls in other parts of the engine; the window that builds the run
// plugs their full forms into the TestRun.

// Step presentation and answer handling of an ordinary part.
class StepPlayer
{
public:
    virtual ~StepPlayer() = default;
    // Presents STEP<curStep> of the part file; false when the run was aborted or the part has no such
    // step (the part is over).
    virtual bool PlayStep() = 0;
    // Polled by every loop that waits for an answer; carries out a due question repeat.
    virtual void HandleRepeat() = 0;
    // Evaluates and stores the answer of the presented step and moves curStep on.
    virtual void StoreAnswer() = 0;
};

// The special parts named in tests.ini instead of a part file.
class SpecialParts
{
public:
    virtual ~SpecialParts() = default;
    virtual bool RunIntro2() = 0;
    virtual bool RunIntro3(int firstPhase) = 0;
    virtual void RunBalloonGame() = 0;
    virtual bool RunOuttro2() = 0;
    virtual void RunOuttro3() = 0;
};

// The operator's pause (key F5, Pause or the pause picture).
class PauseControl
{
public:
    virtual ~PauseControl() = default;
    virtual void PauseTest() = 0;
};

// Hiding and showing the system pointer for the child.
class MouseControl
{
public:
    virtual ~MouseControl() = default;
    virtual void HideMouse(bool withIcon) = 0;
    virtual void ShowMouse() = 0;
    // Where ShowMouse puts the pointer back (screen coordinates).
    virtual QPoint savedCursorPos() const = 0;
    virtual void setSavedCursorPos(const QPoint &global) = 0;
    // The icon that marks the hidden pointer's place shows.
    virtual bool offIconVisible() const = 0;
};

// The actions bound to the start and the end of the current step's sound items (the step's lists in
// EngineState::stepActions): extra pictures, demonstrated clicks and hovers, the pointer.
class ItemActions
{
public:
    virtual ~ItemActions() = default;
    virtual void ItemStarted(const QString &item) = 0;
    virtual void ItemFinished(const QString &item) = 0;
    // Hides the extra picture and the demonstration's hand (a step starts).
    virtual void HideDemoItems() = 0;
};

// The row of answer pictures of the current step.
class PictureRow
{
public:
    virtual ~PictureRow() = default;
    virtual void AddPicture(const QString &name, bool animated, bool nospacing, bool usebw, bool isStatic, bool chosen,
                            bool correct) = 0;
    virtual void ClearPictures() = 0;
    // The names the next AddPicture calls bring (with their usebw): a row may read and decode them side
    // by side beforehand. ClearPictures drops what was not used.
    virtual void PreparePictures(const QStringList &names, bool usebw)
    {
        Q_UNUSED(names);
        Q_UNUSED(usebw);
    }
    virtual int pictureCount() const = 0;
    // Bottom edge (client coordinates) of picture index (1-based); 0 when there is none.
    virtual int PictureBottom(int index) const = 0;
    // A child's click on a picture is on its way to the answer (the picture still shakes).
    virtual bool clickInProgress() const = 0;
};

// Playing one sound item or clip of the media content.
class ItemPlayback
{
public:
    virtual ~ItemPlayback() = default;
    // Plays the item and returns when it has ended or was cut short (abort, navigation key). Clears
    // presenterSpokeLast; the repeat timer does not run during the item and gets its state back after
    // it. With enableClicks, answering clicks are released shortly before the sound ends.
    virtual void PlayItem(const QString &item, int maxFrames, bool enableClicks) = 0;
    // Plays a clip entry of the media content in the clip panel (designHeight in design pixels,
    // alignment such as "BL"); false when the run was aborted during the clip.
    virtual bool PlayFlash(const QString &entry, int designHeight, int maxFrames, const QString &alignment) = 0;
    virtual void HideClipPanel() = 0;
    // The pause: stops a running clip (true when one ran) and later lets it go on from there.
    virtual bool StopClip() = 0;
    virtual void ResumeClip() = 0;
    // The review's button "Frage abspielen": replays the question of the current step.
    virtual void btnPlaySoundClick() = 0;
};

// The speaking figures: the animated presenter and the teacher, who share the figure of the stage.
class PresenterFigure
{
public:
    virtual ~PresenterFigure() = default;
    // Speaks the item (a sound item, or a pause in milliseconds) with the presenter of the folder; keeps
    // folder, design width and frames in presenterFolder, presenterWidth, presenterFirstFrame and
    // presenterLastFrame and sets presenterSpokeLast. False when the run was aborted or the step is cut
    // short.
    virtual bool PlayPresenter(const QString &item, const QString &folder, int designWidth, int firstFrame,
                               int lastFrame, bool loop, int mouse, bool fade, bool withMouth, bool stopAtLast) = 0;
    // The teacher speaks a sound item; false when the run was aborted.
    virtual bool PlayTeacher(const QString &item) = 0;
    // The presenter grows or shrinks to the design width; the next item places the figure afresh.
    virtual void ZoomPresenter(int designWidth) = 0;
    // Hides the figure with its mouth.
    virtual void HideFigure() = 0;
    // Frees the frames of the folder loaded last (the stage-sized animations); the next item places the
    // figure afresh.
    virtual void ReleaseFrames() {}
};
