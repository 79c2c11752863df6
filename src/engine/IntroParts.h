#pragma once

#include "EngineParts.h"

#include <QPoint>
#include <QString>
#include <functional>

class BalloonGame;
class TestRun;

// The special parts a test definition names instead of a part file: the opening and closing clips
// (INTRO2, OUTTRO2), the mouse training INTRO3 in three phases (the presenter explains the mouse, a
// counted balloon phase, four practice pictures), the presenter's closing words OUTTRO3 and the balloon
// game BALLONGAME.
class IntroParts final : public SpecialParts
{
public:
    // Name of the practice phase's wait for a picture click (TestRun::currentWait).
    static constexpr const char *PracticeWait = "practice wait";

    // screenCentre: where the mouse comes back during the explanation (screen coordinates);
    // isRemoteSession: the closing animation is left out over a remote desktop.
    IntroParts(TestRun &run, BalloonGame &balloons, std::function<QPoint()> screenCentre,
               std::function<bool()> isRemoteSession);

    bool RunIntro2() override;
    // firstPhase 1 starts with the explanation, 2 (a later INTRO3 of the run) with the balloons. In
    // navigation mode Right goes on to the next phase, Left back to the one before (phase 1 again after
    // phase 1) and Down leaves at once, the key staying pending for the part sequence.
    bool RunIntro3(int firstPhase) override;
    void RunBalloonGame() override;
    bool RunOuttro2() override;
    void RunOuttro3() override;

private:
    void RunIntroPhase(int phase);
    void IntroExplainPhase();
    void IntroPracticePhase();
    // The presenter speaks an item of folder "p03" (mouth on, no loop, no stop at last); false when it
    // failed, and at once without loading or playing anything after an abort.
    bool say(const QString &item, int designWidth, int firstFrame = 50, int lastFrame = -1, int mouse = -1,
             bool fade = true);
    // A full-stage animation of the folder with the squeak, frames 1 to lastFrame; its frames are freed
    // afterwards.
    bool animation(const QString &folder, int lastFrame);
    void hideBalloonItems();

    TestRun &m_run;
    BalloonGame &m_balloons;
    std::function<QPoint()> m_screenCentre;
    std::function<bool()> m_isRemoteSession;
};
