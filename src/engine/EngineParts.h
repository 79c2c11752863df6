#pragma once

#include <QString>

// The routines that the run loop calls in other parts of the engine. Each has a minimal stand-in
// (StandInParts.h) until its full form is plugged into the TestRun.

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

// Sound items, clips and the speaking figures (teacher and presenter) of the stage.
class ItemPlayer
{
public:
    virtual ~ItemPlayer() = default;
    // Plays one sound or clip item and returns when it has ended or was cut short; with enableClicks
    // answering clicks are released 250 ms before the sound ends.
    virtual void PlayItem(const QString &item, int maxFrames, bool enableClicks) = 0;
    // Plays a clip entry of the media content in the clip panel; false when the run was aborted.
    virtual bool PlayFlash(const QString &entry, int designHeight, int maxFrames, const QString &alignment) = 0;
    // The teacher speaks a sound item; false when the run was aborted.
    virtual bool PlayTeacher(const QString &item) = 0;
    // The presenter speaks a sound item, or holds a pause when the item is a number of milliseconds;
    // false when the run was aborted or the step is cut short (see SpeakingFigures.h).
    virtual bool PlayPresenter(const QString &item, const QString &folder, int designWidth, int firstFrame,
                               int lastFrame, bool loop, int mouse, bool fade, bool withMouth, bool stopAtLast) = 0;
    virtual void ZoomPresenter(int designWidth) = 0;
    // Hides the figure with its mouth, or the clip panel.
    virtual void HideFigure() = 0;
    virtual void HideClipPanel() = 0;
    // The pause: stops a running clip (true when one ran) and later lets it go on from there.
    virtual bool StopClip() = 0;
    virtual void ResumeClip() = 0;
    // The review's button "Frage abspielen": replays the question of the current step.
    virtual void btnPlaySoundClick() = 0;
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
};

// The row of answer pictures of the current step.
class PictureRow
{
public:
    virtual ~PictureRow() = default;
    virtual void AddPicture(const QString &name, bool animated, bool nospacing, bool usebw, bool isStatic, bool chosen,
                            bool correct) = 0;
    virtual void ClearPictures() = 0;
    virtual int pictureCount() const = 0;
    // Bottom edge (client coordinates) of picture index (1-based); 0 when there is none.
    virtual int PictureBottom(int index) const = 0;
};
