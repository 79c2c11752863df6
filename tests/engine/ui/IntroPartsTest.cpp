#include "IntroFixture.h"
#include "engine/EventLog.h"

#include <gtest/gtest.h>

using Event = EngineHarness::Event;

namespace {

// Every item the presenter was given from the first call of item on.
QStringList itemsFrom(const PresenterSpy &spy, const QString &item)
{
    const qsizetype at = spy.items.indexOf(item);
    return at < 0 ? QStringList() : spy.items.mid(at);
}

QStringList strings(std::initializer_list<const char *> list)
{
    QStringList l;
    for (const char *s : list)
        l << QLatin1String(s);
    return l;
}

// The child pops four balloons in a row, which ends the balloon phase with the thresholds 4, 7, 3.
void popFourBalloons(IntroFixture &f)
{
    for (int i = 0; i < 4; ++i)
        f.child.when([&f] { return f.balloonResting(); }, [&f] { f.hitBalloon(); }, QStringLiteral("hit"));
}

void clickPractice(IntroFixture &f, int picture)
{
    f.child.when([&f] { return f.atPracticeWait(); }, [&f, picture] { f.h.script.clickPicture(picture); },
                 QStringLiteral("practice picture %1").arg(picture));
}

const QStringList kExplanation = strings({
    "mm_001.ogg p03 350 50..-1 mouse -1 fade mouth hidden",
    "mm_002.ogg p03 350 50..-1 mouse 42 fade mouth hidden",
    "mm_003.ogg p03 350 50..-1 mouse -42 fade mouth hidden",
    "mm_004.ogg p03 350 50..69 mouse 84 fade mouth hidden",
    "mm_005.ogg p03 350 69..50 mouse -2 fade mouth hidden",
    "mm_006.ogg p03 350 50..-1 mouse -2 fade mouth hidden",
    "click.ogg p03 350 50..-1 mouse 841 mouth hidden",
    "500 p03 350 50..-1 mouse 84 mouth hidden",
    "click.ogg p03 350 50..-1 mouse 841 mouth hidden",
    // the mouse has come back in the middle of the screen
    "500 p03 350 50..-1 mouse 84 mouth",
    "mm_007.ogg p03 350 50..-1 mouse -2 fade mouth",
    "1000 p03 350 50..-1 mouse -84 fade mouth",
});

} // namespace

// INTRO3 from its start: the opening animation (when showIntro is set) with its frames freed after it,
// the explanation with the mouse pictures and the pointer coming back, four balloons in a row, then the
// practice pictures: the fourth picture three times brings the two wrong-answer hints by turns, the
// second ends the practice; the closing items follow. The balloon timer stops with its phase.
class Intro3Run : public testing::TestWithParam<bool>
{
};

TEST_P(Intro3Run, PlaysThePhasesInOrder)
{
    const bool showIntro = GetParam();
    IntroFixture f(QStringLiteral("part1=INTRO3\npart2=TEIL1\n"));
    f.h.run().state().showIntro = showIntro;
    f.h.script.click(2, 1, 1);
    popFourBalloons(f);
    for (const int picture : {4, 4, 4})
        clickPractice(f, picture);
    f.child.when([&f] { return f.atPracticeWait(); },
                 [&f] {
                     EXPECT_FALSE(f.h.run().Timer1().isEnabled());
                     EXPECT_FALSE(f.widget("imgBall")->isVisible());
                     f.h.script.clickPicture(2);
                 },
                 QStringLiteral("practice picture 2"));
    ASSERT_TRUE(f.runTest());

    QStringList expected;
    if (showIntro)
        expected << QStringLiteral("squeak.ogg p05 1400 1..84 mouse -1 fade stop hidden") << QStringLiteral("release");
    expected << kExplanation;
    EXPECT_EQ(f.presenter->calls.mid(0, expected.size()), expected);
    const QRect screen = f.h.window().screen()->geometry();
    EXPECT_TRUE(f.h.pointer.moves().contains(QPoint(screen.width() / 2, screen.height() / 2)));

    EXPECT_EQ(itemsFrom(*f.presenter, QStringLiteral("mm_008.ogg")),
              strings({"mm_008.ogg", "mm_009.ogg", "mm_010.ogg", "mm_011.ogg", "mm_012.ogg", "mm_030.ogg", "mm_031.ogg",
                       "mm_015.ogg", "mm_016.ogg", "mm_017.ogg", "mm_018.ogg", "mm_020.ogg", "mm_018.ogg", "mm_021.ogg",
                       "mm_020.ogg", "mm_018.ogg", "mm_019.ogg", "mm_022.ogg", "mm_023.ogg"}));
    EXPECT_TRUE(f.presenter->calls.contains(QStringLiteral("zoom 250")));
    EXPECT_TRUE(f.presenter->calls.contains(QStringLiteral("mm_017.ogg p03 250 69..-1 mouse -1 fade mouth")));
    EXPECT_TRUE(f.presenter->calls.contains(QStringLiteral("mm_023.ogg p03 250 50..-1 mouse -1 fade mouth")));

    QList<Event> intro;
    for (const Event &e : f.h.events()) {
        if (e.part <= 0 && e.event != evTestStart)
            intro << e;
    }
    QList<Event> expectedEvents;
    for (int n = 0; n < 4; ++n)
        expectedEvents << Event{-1, n, evBalloonStart, 0} << Event{-1, n, evBalloonSettled, 0}
                       << Event{-1, n, evClickHit, 0};
    expectedEvents << Event{0, 1, evIntroItemMiss, 0} << Event{0, 1, evIntroItemMiss, 0}
                   << Event{0, 1, evIntroItemMiss, 0} << Event{0, 1, evIntroItemHit, 0};
    EXPECT_EQ(intro, expectedEvents);
    // The two-colour scheme: green below the minimum.
    EXPECT_TRUE(f.h.media.reads().contains(QStringLiteral("p00\\bg.jpg")));
    EXPECT_FALSE(f.h.media.reads().contains(QStringLiteral("p00\\bb.jpg")));
    EXPECT_FALSE(f.h.run().state().intro3Running);
    EXPECT_FALSE(f.h.run().state().keepMouseVisible);
    EXPECT_EQ(f.h.results().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engine, Intro3Run, testing::Values(true, false), [](const testing::TestParamInfo<bool> &info) {
    return info.param ? std::string("WithTheOpeningAnimation") : std::string("WithoutTheOpeningAnimation");
});

// A second INTRO3 in one run skips the explanation: it starts with the balloon phase (balloons numbered
// from 0 again) and goes on to the practice and the closing items, as the first did from its balloons on.
TEST(Intro3, ASecondOneStartsWithTheBalloonPhase)
{
    IntroFixture f(QStringLiteral("part1=INTRO3\npart2=INTRO3\npart3=TEIL1\n"));
    f.h.run().state().showIntro = false;
    f.h.script.click(3, 1, 1);
    for (int run = 0; run < 2; ++run) {
        popFourBalloons(f);
        clickPractice(f, 2);
    }
    ASSERT_TRUE(f.runTest());

    const QStringList &items = f.presenter->items;
    const qsizetype firstEnd = items.indexOf(QStringLiteral("mm_023.ogg"));
    const qsizetype firstBalloons = items.indexOf(QStringLiteral("mm_008.ogg"));
    ASSERT_GT(firstEnd, firstBalloons);
    ASSERT_GT(firstBalloons, 0);
    EXPECT_EQ(items.first(), QStringLiteral("mm_001.ogg"));
    EXPECT_EQ(items.mid(firstEnd + 1),
              QStringList{QStringLiteral("1000")} + items.mid(firstBalloons, firstEnd - firstBalloons + 1));

    QList<Event> balloons;
    for (const Event &e : f.h.events()) {
        if (e.part == -1)
            balloons << e;
    }
    QList<Event> expected;
    for (int run = 0; run < 2; ++run) {
        for (int n = 0; n < 4; ++n)
            expected << Event{-1, n, evBalloonStart, 0} << Event{-1, n, evBalloonSettled, 0}
                     << Event{-1, n, evClickHit, 0};
    }
    EXPECT_EQ(balloons, expected);
    EXPECT_EQ(f.h.results().size(), 1);
}

// Navigation mode: Right goes on to the next phase, Left back to the phase before (phase 1 again after
// phase 1), and Down leaves INTRO3 at once, also from the practice wait.
struct NavigationCase
{
    const char *name;
    const char *keyWhile; // the item being spoken, or "practice" for the practice wait
    int key;
    QStringList items; // from the first mm_001.ogg on
};

class Intro3Navigation : public testing::TestWithParam<NavigationCase>
{
};

TEST_P(Intro3Navigation, KeysMoveBetweenThePhases)
{
    const NavigationCase &c = GetParam();
    IntroFixture f(QStringLiteral("part1=INTRO3\n"));
    f.h.run().state().showIntro = false;
    bool practiceAgain = false;
    const QString keyWhile = QLatin1String(c.keyWhile);
    f.child.when(
        [&f, keyWhile] { return keyWhile == QLatin1String("practice") ? f.atPracticeWait() : f.saying(keyWhile); },
        [&f, &c] { f.press(c.key); }, QStringLiteral("key"));
    // Whatever phases follow, the child goes through them.
    f.h.clock.setPumpHook([&] {
        if (f.child.act())
            return true;
        if (f.balloonResting()) {
            f.hitBalloon();
            return true;
        }
        if (f.atPracticeWait() && !practiceAgain) {
            practiceAgain = true;
            f.h.script.clickPicture(2);
            return true;
        }
        if (f.h.run().currentWait() == QLatin1String(TestRun::EndOfTestWait)) {
            f.press(Qt::Key_F5);
            return true;
        }
        return false;
    });
    ASSERT_TRUE(f.runTest(true));
    EXPECT_EQ(itemsFrom(*f.presenter, QStringLiteral("mm_001.ogg")), c.items);
}

namespace {

const QStringList kPhase1 = strings({"mm_001.ogg", "mm_002.ogg", "mm_003.ogg", "mm_004.ogg", "mm_005.ogg", "mm_006.ogg",
                                     "click.ogg", "500", "click.ogg", "500", "mm_007.ogg", "1000"});
const QStringList kPhase2 = strings({"1000", "mm_008.ogg", "mm_009.ogg", "mm_010.ogg", "mm_011.ogg", "mm_012.ogg"});
const QStringList kPractice =
    strings({"mm_030.ogg", "mm_031.ogg", "mm_015.ogg", "mm_016.ogg", "mm_017.ogg", "mm_018.ogg"});
const QStringList kClosing = strings({"mm_019.ogg", "mm_022.ogg", "mm_023.ogg"});

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Engine, Intro3Navigation,
    testing::Values(
        NavigationCase{"RightInTheExplanationGoesOnToTheBalloons", "mm_003.ogg", Qt::Key_Right,
                       strings({"mm_001.ogg", "mm_002.ogg", "mm_003.ogg"}) + kPhase2 + kPractice + kClosing},
        NavigationCase{"LeftInTheExplanationRepeatsIt", "mm_003.ogg", Qt::Key_Left,
                       strings({"mm_001.ogg", "mm_002.ogg", "mm_003.ogg"}) + kPhase1 + kPhase2 + kPractice + kClosing},
        NavigationCase{"LeftInThePracticeGoesBackToTheBalloons", "practice", Qt::Key_Left,
                       kPhase1 + kPhase2 + kPractice + kPhase2 + kPractice + kClosing},
        NavigationCase{"DownInThePracticeLeavesAtOnce", "practice", Qt::Key_Down, kPhase1 + kPhase2 + kPractice}),
    [](const testing::TestParamInfo<NavigationCase> &info) { return std::string(info.param.name); });

// An abort in the pause ends INTRO3 with false at once: after it nothing is loaded from the content and
// the presenter says nothing more.
TEST(Intro3, AnAbortEndsItWithoutLoadingOrPlayingMore)
{
    for (const bool inPractice : {false, true}) {
        SCOPED_TRACE(inPractice);
        IntroFixture f(QStringLiteral("part1=INTRO3\npart2=TEIL1\n"));
        f.h.run().state().showIntro = false;
        if (inPractice)
            popFourBalloons(f);
        int readsAtAbort = 0;
        int callsAtAbort = 0;
        f.child.when([&f, inPractice] { return inPractice ? f.atPracticeWait() : f.balloonResting(); },
                     [&] {
                         readsAtAbort = static_cast<int>(f.h.media.reads().size());
                         callsAtAbort = static_cast<int>(f.presenter->calls.size());
                         f.press(Qt::Key_F5);
                     },
                     QStringLiteral("abort"));
        ASSERT_TRUE(f.runTest());
        EXPECT_EQ(f.h.media.reads().size(), readsAtAbort);
        EXPECT_EQ(f.presenter->calls.size(), callsAtAbort);
        EXPECT_FALSE(f.h.run().Timer1().isEnabled());
        EXPECT_TRUE(f.h.results().isEmpty());
        EXPECT_EQ(f.h.slotStatus(1), QStringLiteral("0"));
    }
}

// OUTTRO3: the closing words and, outside a remote session, the closing animation, whose frames are
// freed after it.
TEST(Outtro3, ClosingWordsAndTheAnimation)
{
    for (const bool remote : {false, true}) {
        SCOPED_TRACE(remote);
        IntroFixture f(QStringLiteral("part1=OUTTRO3\n"));
        f.h.run().setSpecialParts(std::make_unique<IntroParts>(
            f.h.run(), f.game(), [] { return QPoint(); }, [remote] { return remote; }));
        ASSERT_TRUE(f.runTest());
        QStringList expected = strings({"TV_I_034 p03 350 50..-1 mouse -1 fade mouth hidden",
                                        "TV_I_035 p03 350 50..-1 mouse -1 fade mouth hidden",
                                        "TV_I_036 p03 350 50..-1 mouse -1 fade mouth hidden"});
        if (!remote)
            expected << QStringLiteral("squeak.ogg p06 1400 1..49 mouse -1 fade stop hidden")
                     << QStringLiteral("release");
        EXPECT_EQ(f.presenter->calls, expected);
        EXPECT_EQ(f.h.slotStatus(1), QStringLiteral("1"));
    }
}

namespace {

class ClipSpy final : public ItemPlayback
{
public:
    void PlayItem(const QString &, int, bool) override {}
    bool PlayFlash(const QString &entry, int designHeight, int maxFrames, const QString &alignment) override
    {
        clips << QStringLiteral("%1 %2 %3 %4").arg(entry).arg(designHeight).arg(maxFrames).arg(alignment);
        return true;
    }
    void HideClipPanel() override {}
    bool StopClip() override { return false; }
    void ResumeClip() override {}
    void btnPlaySoundClick() override {}
    QStringList clips;
};

} // namespace

// INTRO2 and OUTTRO2 play the opening and closing clip of the test's language; only the German opening
// clip is cut at 1150 frames.
TEST(Intro2, OpeningAndClosingClipsOfTheLanguage)
{
    for (const int test : {1, 2}) {
        SCOPED_TRACE(test);
        IntroFixture f(QStringLiteral("part1=INTRO2\npart2=OUTTRO2\n[TEST2]\ntitle=T2\nlanguage=2\nver=2\n"
                                      "part1=INTRO2\npart2=OUTTRO2\n"));
        f.h.prepareFresh(test, 1);
        auto spy = std::make_unique<ClipSpy>();
        ClipSpy &clips = *spy;
        f.h.run().setItemPlayback(std::move(spy));
        ASSERT_TRUE(f.runTest());
        const QString lang = test == 1 ? QStringLiteral("de") : QStringLiteral("tr");
        EXPECT_EQ(
            clips.clips,
            (QStringList{QStringLiteral("snd2%1\\radav_rennt.swf 1030 %2 B").arg(lang).arg(test == 1 ? 1150 : 999999),
                         QStringLiteral("snd2%1\\radav_end.swf 1030 999999 B").arg(lang)}));
    }
}
