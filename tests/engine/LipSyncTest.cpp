/*
 * Tests the lip-sync logic in three parts. It checks how the reference level follows a series of
 * sound levels and which teacher frame each level picks. It checks the level limits of the
 * presenter's mouth pictures. It also checks how a frame's .cfg lines are read into a TAnim's
 * reference width and mouth position.
 */
#include "engine/LipSync.h"

#include "TestSupport.h"
#include "engine/TAnim.h"
#include "platform/AppException.h"

#include <gtest/gtest.h>

struct LevelCase
{
    const char *name;
    QList<unsigned> levels;
    QList<unsigned> references; // after each level
    QString frames;             // the teacher's frame after each level
};

TEST(LipSync, ReferenceLevelAndTeacherFrames)
{
    const QList<LevelCase> cases = {
        {"loud, silence, loud", {40, 80, 20, 50}, {52, 61, 65, 57}, QStringLiteral("a2 a3 b1 b2")},
        // A silence that goes on swaps once.
        {"long silence", {20, 10, 0, 40}, {65, 65, 65, 52}, QStringLiteral("a1 a1 a1 a2")},
        {"silence limit", {30, 31}, {65, 48}, QStringLiteral("a1 a2")},
        // The mean takes the seven newest levels; the eighth (the 65 of the reset) drops out.
        {"long speech",
         {100, 100, 100, 100, 100, 100, 100, 100, 44},
         {82, 88, 91, 93, 94, 95, 95, 100, 93},
         QStringLiteral("a3 a3 a3 a3 a3 a3 a3 a3 a2")},
    };
    for (const LevelCase &c : cases) {
        SCOPED_TRACE(c.name);
        LipSync sync;
        sync.UpdateReferenceLevel(0); // the start of an item: silence, set A
        ASSERT_TRUE(sync.useSetA());
        QList<unsigned> references;
        QStringList frames;
        // The reference and the frame are both sampled after each update, so the n-th entry of
        // references and of frames belongs to the n-th level.
        for (const unsigned level : c.levels) {
            sync.UpdateReferenceLevel(level);
            references << sync.referenceLevel();
            frames << sync.TeacherFrame(level);
        }
        EXPECT_EQ(references, c.references);
        EXPECT_EQ(frames.join(QLatin1Char(' ')), c.frames);
    }
}

TEST(LipSync, PresenterMouthLimits)
{
    // The pairs sit on both sides of the limits 30/31 and 65/66, which fixes the level band that
    // each mouth picture covers.
    const QList<QPair<unsigned, const char *>> cases = {{0, "m1"}, {30, "m1"}, {31, "m2"}, {65, "m2"}, {66, "m3"}};
    for (const auto &[level, mouth] : cases)
        EXPECT_EQ(LipSync::MouthPicture(level), QLatin1String(mouth)) << level;
}

TEST(TAnim, FrameDescription)
{
    struct Case
    {
        QStringList lines;
        int refWidth, mouthX, mouthY;
    };
    // Missing lines leave fields at zero: an empty list gives 0, 0, 0, and two lines leave MouthY
    // at 0. Blanks around a number and negative values are accepted, and lines after the third are
    // ignored.
    const QList<Case> cases = {
        {{QStringLiteral("250"), QStringLiteral("120"), QStringLiteral("90"), QStringLiteral("extra")}, 250, 120, 90},
        {{QStringLiteral(" 250 "), QStringLiteral("-3")}, 250, -3, 0},
        {{}, 0, 0, 0},
    };
    for (const Case &c : cases) {
        TAnim frame;
        ReadFrameConfig(c.lines, frame);
        EXPECT_EQ(frame.RefWidth, c.refWidth);
        EXPECT_EQ(frame.MouthX, c.mouthX);
        EXPECT_EQ(frame.MouthY, c.mouthY);
    }
    // A non-numeric first line and an empty second line must both raise AppException instead of
    // falling back to zero.
    for (const QStringList &bad : {QStringList{QStringLiteral("x")}, QStringList{QStringLiteral("1"), QString()}}) {
        TAnim frame;
        EXPECT_THROW(ReadFrameConfig(bad, frame), AppException);
    }
}
