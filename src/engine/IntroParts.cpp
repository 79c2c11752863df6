/*
 * Runs the special parts. INTRO2 and OUTTRO2 play one clip each. OUTTRO3 has the presenter speak
 * three items. INTRO3 runs its phases in order and lets navigation keys move between them. The
 * explanation phase is driven by the table kExplanation. The practice phase loops until picture 2
 * is clicked. All steps go through say and animation, which stop at once once st.abort is set.
 * State passes through EngineState and the run context: pendingNavKey steers the phase loop,
 * answer ends the practice wait, and repeatArmed is cleared again after every phase.
 */
#include "IntroParts.h"

#include "BalloonGame.h"
#include "ChildWait.h"
#include "Clock.h"
#include "EventLog.h"
#include "Pointer.h"
#include "TestRun.h"
#include "foundation/RunContext.h"

namespace {

// Design widths of the presenter in the explanation and in the practice phase; animations use the
// full stage width.
constexpr int kPresenterWidth = 350;
constexpr int kPracticeWidth = 250;
constexpr int kStageWidth = 1400;
constexpr int kGapMs = 450;
// The practice question, which is spoken again as the repeat item while the child must answer.
const QString kPracticeRepeat = QStringLiteral("mm_018.ogg");

// One row of the explanation: the item, its frames, the mouse picture beside the presenter (-1 hidden,
// -2 kept, n shown, -n faded out) and the pause after it. A row without item brings the mouse back.
struct ExplainRow
{
    const char *item;
    int first;
    int last;
    int mouse;
    bool fade;
    int pauseAfter;
};

// The rows are played top to bottom. The items "500" and "1000" are pauses in milliseconds rather
// than sound files, and the row without an item shows the pointer in the screen centre between the
// two click demonstrations.
constexpr ExplainRow kExplanation[] = {
    {"mm_001.ogg", 50, -1, -1, true, kGapMs},
    {"mm_002.ogg", 50, -1, 42, true, kGapMs},
    {"mm_003.ogg", 50, -1, -42, true, kGapMs},
    {"mm_004.ogg", 50, 69, 84, true, kGapMs},
    {"mm_005.ogg", 69, 50, -2, true, kGapMs},
    {"mm_006.ogg", 50, -1, -2, true, 0},
    {"click.ogg", 50, -1, 841, false, 0},
    {"500", 50, -1, 84, false, 0},
    {"click.ogg", 50, -1, 841, false, 0},
    {nullptr, 0, 0, 0, false, 0},
    {"500", 50, -1, 84, false, 0},
    {"mm_007.ogg", 50, -1, -2, true, 0},
    {"1000", 50, -1, -84, true, 0},
};

// The flags of INTRO3 hold while it runs, also when an error leaves it.
class Intro3Flags
{
public:
    // Keeps the mouse visible while clicks are blocked and marks INTRO3 as running until the guard
    // leaves scope.
    explicit Intro3Flags(EngineState &st) : m_st(st)
    {
        m_st.keepMouseVisible = true;
        m_st.intro3Running = true;
    }
    ~Intro3Flags()
    {
        m_st.keepMouseVisible = false;
        m_st.intro3Running = false;
        // Clearing the repeat here also covers a practice phase that ended with an exception.
        ctx().repeatArmed = false;
    }
    Intro3Flags(const Intro3Flags &) = delete;
    Intro3Flags &operator=(const Intro3Flags &) = delete;

private:
    EngineState &m_st;
};

} // namespace

IntroParts::IntroParts(TestRun &run, BalloonGame &balloons, std::function<QPoint()> screenCentre,
                       std::function<bool()> isRemoteSession)
    : m_run(run), m_balloons(balloons), m_screenCentre(std::move(screenCentre)),
      m_isRemoteSession(std::move(isRemoteSession))
{
}

// Checking abort first means no presenter frames are loaded after the run was cancelled.
bool IntroParts::say(const QString &item, int designWidth, int firstFrame, int lastFrame, int mouse, bool fade)
{
    if (m_run.state().abort)
        return false;
    return m_run.presenter().PlayPresenter(item, QStringLiteral("p03"), designWidth, firstFrame, lastFrame, false,
                                           mouse, fade, true, false);
}

bool IntroParts::animation(const QString &folder, int lastFrame)
{
    if (m_run.state().abort)
        return false;
    // The squeak is the sound item, there is no mouth and no mouse picture, and the animation
    // stops at its last frame.
    const bool done = m_run.presenter().PlayPresenter(QStringLiteral("squeak.ogg"), folder, kStageWidth, 1, lastFrame,
                                                      false, -1, true, false, true);
    // The stage-sized frames are not kept for the rest of the run.
    m_run.presenter().ReleaseFrames();
    return done;
}

void IntroParts::hideBalloonItems()
{
    m_balloons.HideChest();
    m_balloons.HideBalloon();
}

bool IntroParts::RunIntro2()
{
    const QString lang = ctx().langCode;
    // The German clip is cut off after frame 1150; the limit of 999999 for other languages lets
    // the clip run to its end.
    const int maxFrames = lang.toUpper() == QLatin1String("DE") ? 1150 : 999999;
    m_run.ResetStage();
    return m_run.playback().PlayFlash(QStringLiteral("snd2") + lang + QStringLiteral("\\radav_rennt.swf"), 1030,
                                      maxFrames, QStringLiteral("B"));
}

bool IntroParts::RunOuttro2()
{
    m_run.ResetStage();
    return m_run.playback().PlayFlash(QStringLiteral("snd2") + ctx().langCode + QStringLiteral("\\radav_end.swf"),
                                      1030, 999999, QStringLiteral("B"));
}

void IntroParts::RunOuttro3()
{
    EngineState &st = m_run.state();
    m_run.mouse().HideMouse(false);
    m_run.ResetStage();
    st.figurePlaced = false;
    m_run.SetClickMode(false, true);
    if (!say(QStringLiteral("TV_I_034"), kPresenterWidth))
        return;
    m_run.WaitMs(kGapMs);
    if (!say(QStringLiteral("TV_I_035"), kPresenterWidth))
        return;
    m_run.WaitMs(kGapMs);
    if (!say(QStringLiteral("TV_I_036"), kPresenterWidth))
        return;
    // Over a remote desktop OUTTRO3 ends after the three spoken items, without the p06 animation.
    if (m_isRemoteSession())
        return;
    st.figurePlaced = false;
    // The two waits after the animation run only when it finished without abort.
    if (animation(QStringLiteral("p06"), 49)) {
        m_run.WaitMs(kGapMs);
        m_run.WaitMs(kGapMs);
    }
}

void IntroParts::RunBalloonGame()
{
    m_balloons.RunBalloonGame();
}

bool IntroParts::RunIntro3(int firstPhase)
{
    EngineState &st = m_run.state();
    m_run.mouse().HideMouse(false);
    {
        const Intro3Flags flags(st);
        m_run.SetClickMode(false, false);
        m_run.pointer().hide();
        // After each phase the counter is already on the next phase. Right just clears the key.
        // Left moves back one phase: after phase 2 the counter is 3, and 3 − 2 = 1. After phase 1
        // the counter is 2, and max(1, 0) gives phase 1 again.
        int phase = firstPhase;
        do {
            RunIntroPhase(phase);
            ++phase;
            if (st.pendingNavKey == NavKey::Right)
                st.pendingNavKey = NavKey::None;
            if (st.pendingNavKey == NavKey::Left) {
                st.pendingNavKey = NavKey::None;
                phase = qMax(1, phase - 2);
            }
        } while (phase <= 3 && st.pendingNavKey != NavKey::Down);
        m_run.pictures().ClearPictures();
    }
    hideBalloonItems();
    return !st.abort;
}

void IntroParts::RunIntroPhase(int phase)
{
    EngineState &st = m_run.state();
    switch (phase) {
    case 1:
    case 2:
        m_run.pictures().ClearPictures();
        m_run.SetClickMode(false, false);
        hideBalloonItems();
        if (phase == 1) {
            IntroExplainPhase();
        } else {
            m_balloons.IntroBalloonPhase();
            hideBalloonItems();
        }
        break;
    case 3:
        m_balloons.HideChest();
        m_run.SetClickMode(false, false);
        // The repeat timer is stopped before the practice phase and after it, so a repeat cannot
        // fire into the closing words.
        m_run.tmrRepeat().setEnabled(false);
        IntroPracticePhase();
        m_run.tmrRepeat().setEnabled(false);
        hideBalloonItems();
        m_run.SetClickMode(false, false);
        m_run.pictures().ClearPictures();
        st.figurePlaced = false;
        m_run.WaitMs(kGapMs);
        m_run.WaitMs(kGapMs);
        // mm_023 is spoken only when mm_022 was not cut short.
        if (say(QStringLiteral("mm_022.ogg"), kPracticeWidth)) {
            m_run.WaitMs(kGapMs);
            say(QStringLiteral("mm_023.ogg"), kPracticeWidth);
        }
        break;
    default:
        break;
    }
    // A phase that ended early must not leave the pause replaying its instruction later.
    ctx().repeatArmed = false;
}

void IntroParts::IntroExplainPhase()
{
    EngineState &st = m_run.state();
    if (st.abort)
        return;
    m_balloons.showProgress();
    m_balloons.setColourfulBalloons(false);
    m_run.ResetStage();
    // The p05 animation is played only when intros are on; if it is aborted or cut short, the
    // explanation rows are skipped.
    if (st.showIntro) {
        if (!animation(QStringLiteral("p05"), 84))
            return;
        m_run.WaitMs(kGapMs);
    }
    st.figurePlaced = false;
    for (const ExplainRow &row : kExplanation) {
        if (!row.item) {
            // The pointer comes back in the middle of the screen.
            st.cursorParkTop = true;
            m_run.mouse().setSavedCursorPos(m_screenCentre());
            m_run.mouse().ShowMouse();
            continue;
        }
        if (!say(QLatin1String(row.item), kPresenterWidth, row.first, row.last, row.mouse, row.fade))
            return;
        // Rows with a pause of 0 go straight on to the next item.
        if (row.pauseAfter > 0)
            m_run.WaitMs(static_cast<unsigned>(row.pauseAfter));
    }
}

void IntroParts::IntroPracticePhase()
{
    EngineState &st = m_run.state();
    RunContext &c = ctx();
    if (st.abort)
        return;
    m_run.presenter().ZoomPresenter(kPracticeWidth);
    if (!say(QStringLiteral("mm_030.ogg"), kPracticeWidth))
        return;
    m_run.WaitMs(kGapMs);
    if (!say(QStringLiteral("mm_031.ogg"), kPracticeWidth))
        return;
    m_run.WaitMs(kGapMs);
    if (!say(QStringLiteral("mm_015.ogg"), kPracticeWidth))
        return;
    m_run.pictures().ClearPictures();
    // Four animated answer pictures; only picture 2 counts as the correct one below.
    for (const char *name : {"img\\pw03a", "img\\pw03b", "img\\pw03c", "img\\pw03d"})
        m_run.pictures().AddPicture(QLatin1String(name), true, false, false, false, false, false);
    if (!say(QStringLiteral("mm_016.ogg"), kPracticeWidth))
        return;
    m_run.WaitMs(kGapMs);
    if (!say(QStringLiteral("mm_017.ogg"), kPracticeWidth, 69))
        return;
    m_run.WaitMs(kGapMs);
    c.repeatArmed = true;
    st.stepRepeatItem = kPracticeRepeat;
    // Answer clicks are enabled only after the question has been spoken in full.
    if (!say(kPracticeRepeat, kPracticeWidth))
        return;

    m_run.SetClickMode(true, false);
    bool secondHint = false;
    do {
        // Turning the timer off and on again restarts the repeat interval for each new wait.
        m_run.tmrRepeat().setEnabled(false);
        m_run.tmrRepeat().setEnabled(true);
        st.stepRepeatItem = kPracticeRepeat;
        st.answer = 0;
        c.repeatArmed = true;
        // A navigation key ends the wait too: Down leaves INTRO3 at once, Left goes back.
        WaitForChild(m_run, PracticeWait, [&] { return st.answer != 0; });
        c.repeatArmed = false;
        // Picture 2 is a hit. After the praise, ClearPictures removes the row, and the loop ends
        // because answer is 2.
        if (st.answer == 2) {
            m_run.LogEvent(0, 1, evIntroItemHit, 0);
            m_run.tmrRepeat().setEnabled(false);
            m_run.SetClickMode(false, false);
            if (!say(QStringLiteral("mm_019.ogg"), kPracticeWidth))
                return;
            m_run.pictures().ClearPictures();
            m_run.SetClickMode(true, false);
        } else if (st.answer == 1 || st.answer == 3 || st.answer == 4) {
            m_run.LogEvent(0, 1, evIntroItemMiss, 0);
            m_run.SetClickMode(false, false);
            // Hints alternate between wrong clicks. The first miss gets mm_020 plus the question
            // again, the second gets mm_021, the third gets mm_020 again, and so on.
            if (secondHint) {
                if (!say(QStringLiteral("mm_021.ogg"), kPracticeWidth))
                    return;
            } else if (!say(QStringLiteral("mm_020.ogg"), kPracticeWidth) || !say(kPracticeRepeat, kPracticeWidth)) {
                return;
            }
            m_run.SetClickMode(true, false);
            secondHint = !secondHint;
        }
    } while (st.answer != 2 && !st.abort && st.pendingNavKey == NavKey::None);
}
