#pragma once

#include "engine/EngineParts.h"

class TestRun;

// Engine parts that do nothing, for the tests that look at the run loop without them.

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
