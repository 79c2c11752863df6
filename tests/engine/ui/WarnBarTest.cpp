/*
 * Runs a generated test through the engine harness and checks when the warning bar is switched on
 * and off. Each WarnCase describes its parts as lists of step specs. The test turns them into a
 * tests file and one part file per part, and scripts a click for each right or wrong step. It then
 * runs the test and compares the bar events of the described parts with the expected list. The
 * panel switch and the cascade rule are the only settings varied between cases.
 */
#include "EngineHarness.h"
#include "engine/TestRun.h"
#include "foundation/RunContext.h"

#include <gtest/gtest.h>

using Event = EngineHarness::Event;

namespace {

// A step as "<ident>:<outcome>": r right, w wrong, t timed out, n an instruction step (no correct);
// a trailing u marks the step unscored (dontcount=1).
struct WarnCase
{
    const char *name;
    // Copied into the run context's warnPanelEnabled before the run.
    bool enabled;
    // Written as scoreNcascadeintroerrors for every part, as 1 or 0.
    bool cascade;
    // One list of step specs per part; part n is stored under the name TEILn.
    std::vector<std::vector<const char *>> parts;
    // Expected bar on/off events, in order, counting only parts 1 to parts.size().
    QList<Event> barEvents;
};

// Lets gtest print a parameter by its case name instead of its raw bytes.
void PrintTo(const WarnCase &c, std::ostream *os)
{
    *os << c.name;
}

class WarnBar : public ::testing::TestWithParam<WarnCase>
{
};

} // namespace

TEST_P(WarnBar, ErrorsOfScoredItemsRaiseTheBar)
{
    const WarnCase &c = GetParam();
    EngineHarness h;
    ctx().warnPanelEnabled = c.enabled;
    // A question not answered is closed at the first firing of the repeat, after 1 s.
    QString tests = QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=T\nlanguage=1\nrepeats=1\nwaittime=1\n");
    // Parts count from 1, so part p uses score slot p and reads its specs from parts[p - 1].
    for (size_t p = 1; p <= c.parts.size(); ++p) {
        // For example, p = 2 with cascade gives part2=TEIL2, score2=2, score2anz=10 and
        // score2cascadeintroerrors=1.
        tests += QStringLiteral("part%1=TEIL%1\nscore%1=%1\nscore%1anz=10\nscore%1cascadeintroerrors=%2\n")
                     .arg(p)
                     .arg(c.cascade ? 1 : 0);
        QString part;
        int step = 0;
        for (const char *spec : c.parts[p - 1]) {
            // bits[1] is read unchecked, so every spec needs its colon.
            const QStringList bits = QString::fromLatin1(spec).split(QLatin1Char(':'));
            const QString outcome = bits[1];
            part += QStringLiteral("[STEP%1]\nident=%2\n").arg(++step).arg(bits[0]);
            // Instruction steps get a single picture and no correct line; all others carry
            // correct=0 and two pictures.
            part += outcome.startsWith(QLatin1Char('n')) ? QStringLiteral("pic0=a\n")
                                                         : QStringLiteral("correct=0\npic0=a\npic1=b\n");
            if (outcome.endsWith(QLatin1Char('u')))
                part += QStringLiteral("dontcount=1\n");
            // Only r and w steps get a scripted click (1 for r, 2 for w); t and n steps are left
            // without one.
            if (outcome.startsWith(QLatin1Char('r')) || outcome.startsWith(QLatin1Char('w')))
                h.script.click(int(p), step, outcome.startsWith(QLatin1Char('r')) ? 1 : 2);
        }
        h.setPart(QStringLiteral("TEIL%1").arg(p), part);
    }
    h.setTests(tests);
    h.prepareFresh(1, 1);

    ASSERT_TRUE(h.runTest());

    QList<Event> bar;
    for (const Event &e : h.events()) {
        // The bar goes off as the test's end passes through its empty part.
        if ((e.event == evWarningBarOn || e.event == evWarningBarOff) && e.part <= int(c.parts.size()))
            bar << e;
    }
    // Both order and content must match; an empty expected list means the bar never moved in those
    // parts.
    EXPECT_EQ(bar, c.barEvents);
}

// The last argument names each instance after WarnCase::name.
INSTANTIATE_TEST_SUITE_P(
    Engine, WarnBar,
    ::testing::Values(
        WarnCase{"SecondErrorOfAnItemLoggedOnce", true, false, {{"i3:w", "i3:w", "i3:w"}}, {{1, 2, evWarningBarOn, 0}}},
        WarnCase{"CascadeAfterAnEarlierItem", true, true, {{"i1:w", "i2:w"}}, {{1, 2, evWarningBarOn, 0}}},
        WarnCase{"NoCascadeRule", true, false, {{"i1:w", "i2:w"}}, {}},
        WarnCase{"CascadeOnlyAfterAnError", true, true, {{"i1:r", "i2:w"}}, {}},
        WarnCase{"Disabled", false, true, {{"i3:w", "i3:w", "i1:w", "i2:w"}}, {}},
        WarnCase{"ItemsAboveTenHaveNoCounter", true, true, {{"i11:w", "i11:w", "i12:w"}}, {}},
        WarnCase{"AQuestionNotAnsweredCounts", true, false, {{"I3:t", "i3:t"}}, {{1, 2, evWarningBarOn, 0}}},
        WarnCase{"UnscoredStepsCountToo", true, false, {{"i3:wu", "i3:wu"}}, {{1, 2, evWarningBarOn, 0}}},
        WarnCase{"InstructionStepsCountNothing", true, true, {{"i3:n", "i3:n", "i4:w"}}, {}},
        WarnCase{"CountersStartAgainInEveryPart", true, true, {{"i3:w"}, {"i3:w", "i4:r"}}, {}},
        WarnCase{"TheNextPartHidesTheBar",
                 true,
                 false,
                 {{"i3:w", "i3:w"}, {"i1:r"}},
                 {{1, 2, evWarningBarOn, 0}, {2, 0, evWarningBarOff, 0}}}),
    [](const auto &info) { return std::string(info.param.name); });
