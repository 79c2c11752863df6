#pragma once

#include "EngineParts.h"

class TestRun;

// Minimal stand-ins for the engine parts that are not built yet. Each is replaced by its full form
// through the setters of TestRun.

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

// Hides and shows the system pointer without the off icon and the confinement.
class PointerMouseControl final : public MouseControl
{
public:
    explicit PointerMouseControl(TestRun &run) : m_run(run) {}
    void HideMouse(bool withIcon) override;
    void ShowMouse() override;
    QPoint savedCursorPos() const override { return m_saved; }
    void setSavedCursorPos(const QPoint &global) override { m_saved = global; }
    bool offIconVisible() const override { return false; }

private:
    TestRun &m_run;
    QPoint m_saved;
};

// No pictures at all (the window puts a visible row in its place).
class NoPictureRow final : public PictureRow
{
public:
    void AddPicture(const QString &, bool, bool, bool, bool, bool, bool) override {}
    void ClearPictures() override {}
    int pictureCount() const override { return 0; }
    int PictureBottom(int) const override { return 0; }
    bool clickInProgress() const override { return false; }
};

// Plays nothing: every item ends at once.
class SilentItemPlayback final : public ItemPlayback
{
public:
    explicit SilentItemPlayback(TestRun &run) : m_run(run) {}
    void PlayItem(const QString &item, int maxFrames, bool enableClicks) override;
    bool PlayFlash(const QString &, int, int, const QString &) override;
    void HideClipPanel() override {}
    bool StopClip() override { return false; }
    void ResumeClip() override {}
    void btnPlaySoundClick() override {}

private:
    TestRun &m_run;
};

// No actions are bound to the items.
class NoItemActions final : public ItemActions
{
public:
    void ItemStarted(const QString &) override {}
    void ItemFinished(const QString &) override {}
    void HideDemoItems() override {}
};

// Shows no figure and plays nothing, but keeps the call for the question repeat as the presenter does.
class SilentPresenter final : public PresenterFigure
{
public:
    explicit SilentPresenter(TestRun &run) : m_run(run) {}
    bool PlayPresenter(const QString &item, const QString &folder, int designWidth, int firstFrame, int lastFrame,
                       bool loop, int mouse, bool fade, bool withMouth, bool stopAtLast) override;
    bool PlayTeacher(const QString &) override;
    void ZoomPresenter(int) override;
    void HideFigure() override {}

private:
    TestRun &m_run;
};
