#pragma once

#include "EngineParts.h"

class TestRun;

// Minimal stand-ins for the engine parts that are not built yet. Each is replaced by its full form
// through the setters of TestRun.

// Step presentation and answers, reduced to what the run loop needs: the step's pictures and spoken
// items (StepItems.h), clicks allowed at the latest when a question's items end, an instruction step
// closed when its items end; the answer logged and stored as one row, then the next step. No feedback,
// jumps, repeats, item actions or warning bar.
class BasicStepPlayer final : public StepPlayer
{
public:
    explicit BasicStepPlayer(TestRun &run) : m_run(run) {}
    bool PlayStep() override;
    void HandleRepeat() override {}
    void StoreAnswer() override;

private:
    TestRun &m_run;
};

// The introduction, closing and balloon parts: passed over.
class SkippedSpecialParts final : public SpecialParts
{
public:
    bool RunIntro2() override { return true; }
    bool RunIntro3(int) override { return true; }
    void RunBalloonGame() override {}
    bool RunOuttro2() override { return true; }
    void RunOuttro3() override {}
};

// The pause without its dialog: logs the pause and aborts the run, keeping every stored answer.
class AbortingPause final : public PauseControl
{
public:
    explicit AbortingPause(TestRun &run) : m_run(run) {}
    void PauseTest() override;

private:
    TestRun &m_run;
};

// Hides and shows the system pointer without the off icon and the confinement.
class PointerMouseControl final : public MouseControl
{
public:
    explicit PointerMouseControl(TestRun &run) : m_run(run) {}
    void HideMouse(bool withIcon) override;
    void ShowMouse() override;

private:
    TestRun &m_run;
};

// No pictures at all (the window puts a visible row in its place).
class NoPictureRow final : public PictureRow
{
public:
    void AddPicture(const QString &, bool, bool, bool, bool, bool, bool) override {}
    void ClearPictures() override {}
    int pictureCount() const override { return 0; }
    int PictureBottom(int) const override { return 0; }
};

// No sounds, clips or figures: every item ends at once.
class SilentItemPlayer final : public ItemPlayer
{
public:
    explicit SilentItemPlayer(TestRun &run) : m_run(run) {}
    void PlayItem(const QString &, int, bool) override {}
    bool PlayFlash(const QString &, int, int, const QString &) override { return notAborted(); }
    bool PlayTeacher(const QString &) override { return notAborted(); }
    bool PlayPresenter(const QString &, const QString &, int, int, int, bool, int, bool, bool, bool) override
    {
        return notAborted();
    }
    void ZoomPresenter(int) override {}
    void HideFigure() override {}
    void HideClipPanel() override {}
    bool StopClip() override { return false; }
    void ResumeClip() override {}
    void btnPlaySoundClick() override {}

private:
    bool notAborted() const;

    TestRun &m_run;
};
