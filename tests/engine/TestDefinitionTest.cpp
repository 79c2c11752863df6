/*
 * Checks the readers that turn INI text into slot names, test definitions, part names, score
 * groups and step definitions, covering each key's value and what it falls back to when the key is
 * missing, empty or not a number. Every test builds an IniFile from one literal through the local
 * ini helper, calls a free reader and compares fields. The step tests also cover the numbered key
 * families and how many answer pictures a step's keys require.
 */
#include "engine/TestDefinition.h"

#include "TestSupport.h"
#include "engine/RunSetup.h"
#include "engine/StepDefinition.h"

#include <gtest/gtest.h>

namespace {

// Lets each test write its whole INI file as one C string literal.
IniFile ini(const char *text)
{
    return IniFile::fromBytes(QByteArray(text));
}

} // namespace

TEST(TestDefinition, KeysAndDefaults)
{
    // The text mixes "[test1]" with "[TEST2]" on purpose. Test 2 leaves out or garbles most keys
    // so that their defaults show. Test 3 has no title.
    const IniFile tests = ini("[general]\nslot1=de\nslot2=\nslot3=tr\nname1=Deutsch\n"
                              "[test1]\ntitle=Sprachtest\norder=010\nlanguage=3\nver=1\nusebw=0\nanimated=2\n"
                              "repeats=4\nwaittime=7\npart1=Intro3\npart2=teil1\npart3=\npart4=teil4\n"
                              "[TEST2]\ntitle=Kurz\nlanguage=x\nrepeats=viele\nwaittime=\npart1=a\n"
                              "[TEST3]\nlanguage=1\npart1=a\n");
    const auto slotNames = ReadSlotNames(tests);
    EXPECT_EQ(slotNames[1], QStringLiteral("de"));
    // slot2 is present but empty, so its name is an empty string. It also has no name2 key, so its
    // long name falls back to "?".
    EXPECT_EQ(slotNames[2], QString());
    EXPECT_EQ(slotNames[3], QStringLiteral("tr"));
    EXPECT_EQ(ReadSlotLongName(tests, 1), QStringLiteral("Deutsch"));
    EXPECT_EQ(ReadSlotLongName(tests, 2), QStringLiteral("?"));

    const TestDefinition t1 = ReadTestDefinition(tests, 1);
    EXPECT_TRUE(t1.exists());
    // The section is reported as "TEST1" although the text writes "[test1]".
    EXPECT_EQ(t1.section, QStringLiteral("TEST1"));
    // order keeps its text with the leading zero. Test 2 has no order and gets "000".
    EXPECT_EQ(t1.order, QStringLiteral("010"));
    EXPECT_EQ(t1.language, 3);
    EXPECT_EQ(t1.ver, QStringLiteral("1"));
    // ver=1 allows ranges. Test 2 has no ver, so it reads as version "2" with ranges off.
    // verWrittenAsTwo stays false because the key was never written.
    EXPECT_TRUE(t1.rangesAllowed());
    EXPECT_FALSE(t1.verWrittenAsTwo);
    // usebw=0 turns it off. Test 2 lacks the key and reads as true, so the default is on.
    EXPECT_FALSE(t1.usebw);
    EXPECT_FALSE(t1.animated); // only 1 is on
    EXPECT_EQ(t1.repeats, 4);
    EXPECT_EQ(t1.waittime, 7);
    // The first empty part ends the list: part 4 is never reached.
    EXPECT_EQ(t1.parts, (QStringList{QStringLiteral("Intro3"), QStringLiteral("teil1")}));
    // The part name is returned upper-cased. The empty part 3 and the non-existent index 0 both
    // give an empty string.
    EXPECT_EQ(ReadPartName(tests, t1.section, 1), QStringLiteral("INTRO3"));
    EXPECT_EQ(ReadPartName(tests, t1.section, 3), QString());
    EXPECT_EQ(ReadPartName(tests, t1.section, 0), QString());

    const TestDefinition t2 = ReadTestDefinition(tests, 2);
    EXPECT_EQ(t2.order, QStringLiteral("000"));
    // A non-numeric language reads as 0, which is not valid. Non-numeric repeats and an empty
    // waittime fall back to 2 and 10.
    EXPECT_EQ(t2.language, 0);
    EXPECT_FALSE(t2.hasValidLanguage());
    EXPECT_EQ(t2.ver, QStringLiteral("2")); // missing: version 2 ...
    EXPECT_FALSE(t2.verWrittenAsTwo);       // ... but not written as 2
    EXPECT_FALSE(t2.rangesAllowed());
    EXPECT_TRUE(t2.usebw);
    EXPECT_TRUE(t2.animated);
    EXPECT_EQ(t2.repeats, 2);
    EXPECT_EQ(t2.waittime, 10);

    EXPECT_FALSE(ReadTestDefinition(tests, 3).exists()); // no title, no test
    // There is no section 9 at all.
    EXPECT_FALSE(ReadTestDefinition(tests, 9).exists());
}

TEST(TestDefinition, LanguageOutsideTheSlotsIsInvalid)
{
    // 5 is accepted below, and 0, 6 and -1 are not, so the valid range is 1 to 5. Fractions, empty
    // text and words also fail.
    for (const char *value : {"0", "6", "-1", "2.5", "", "zwei"}) {
        const IniFile tests = ini(QByteArray("[TEST1]\ntitle=t\nlanguage=").append(value).constData());
        EXPECT_FALSE(ReadTestDefinition(tests, 1).hasValidLanguage()) << value;
    }
    // This section has no title, but language is still read into the definition.
    EXPECT_EQ(ReadTestDefinition(ini("[TEST1]\nlanguage=5"), 1).language, 5);
}

TEST(TestDefinition, PartKinds)
{
    // Names match regardless of case. Only the five names with exactly this spelling are special,
    // so "intro" without a digit is Ordinary. An empty name marks the end of the part list.
    const QList<std::pair<QString, PartKind>> cases = {
        {QString(), PartKind::End},
        {QStringLiteral("intro2"), PartKind::Intro2},
        {QStringLiteral("INTRO3"), PartKind::Intro3},
        {QStringLiteral("BallonGame"), PartKind::BallonGame},
        {QStringLiteral("outtro2"), PartKind::Outtro2},
        {QStringLiteral("OUTTRO3"), PartKind::Outtro3},
        {QStringLiteral("intro"), PartKind::Ordinary},
        {QStringLiteral("teil1"), PartKind::Ordinary},
    };
    for (const auto &[name, kind] : cases)
        EXPECT_EQ(ClassifyPart(name), kind) << name.toStdString();
    // The file name is the upper-cased part name with ".ini" appended.
    EXPECT_EQ(PartFileName(QStringLiteral("teil1")), QStringLiteral("TEIL1.ini"));
}

TEST(TestDefinition, FirstScoreGroupOfThePartCounts)
{
    // scoreK names the part that group K scores, and scoreKanz gives its item count. Groups 2 and
    // 3 both name part 2, group 1 names part 3, and group 11 names part 4.
    const IniFile tests = ini("[TEST1]\nscore1=3\nscore1anz=12\nscore1name=Wortschatz\n"
                              "score2=2\nscore2anz=5\nscore2cascadeintroerrors=1\n"
                              "score3=2\nscore3anz=99\n"
                              "score11=4\nscore11anz=8\n");
    // Group 2 is the lower-numbered of the two groups naming part 2, so its count 5 is used and
    // group 3's 99 never is.
    const auto g2 = ScoreGroupOfPart(tests, QStringLiteral("TEST1"), 2);
    ASSERT_TRUE(g2);
    EXPECT_EQ(g2->k, 2);
    EXPECT_EQ(g2->itemCount, 5);
    EXPECT_TRUE(g2->cascadeIntroErrors);
    // Part 3 is named only by group 1. Its count is 12 and its name "Wortschatz". Cascade is off
    // because group 1 has no cascadeintroerrors key.
    const auto g3 = ScoreGroupOfPart(tests, QStringLiteral("TEST1"), 3);
    ASSERT_TRUE(g3);
    EXPECT_EQ(g3->itemCount, 12);
    EXPECT_FALSE(g3->cascadeIntroErrors);
    EXPECT_EQ(g3->name, QStringLiteral("Wortschatz"));
    EXPECT_FALSE(ScoreGroupOfPart(tests, QStringLiteral("TEST1"), 4)); // group 11 is beyond the engine's ten
    // No group names part 1.
    EXPECT_FALSE(ScoreGroupOfPart(tests, QStringLiteral("TEST1"), 1));
    // Missing groups read as part 0, which is no part.
    EXPECT_FALSE(ScoreGroupOfPart(tests, QStringLiteral("TEST1"), 0));
}

TEST(StepDefinition, KeysAndDefaults)
{
    // STEP1 has no keys. "[step2]" is lower case and sets nearly every key. STEP3 has an empty
    // correct and STEP4 a non-numeric one.
    const IniFile part = ini("[STEP1]\n"
                             "[step2]\ncorrect=1\ndontcount=1\nident=I3\ndesc=Ball\nend=1\nlehrerin=1\n"
                             "jumpifcorrect=5\njumpifwrong=2\nfeedback0=gut\nfeedback1=schade\n"
                             "pic0=ball.jpg\npic2=hund\npicstatic2=1\npic11=katze\nspacing=0\n"
                             "radav0=r0\nradav1=r1\nradav3=r3\nintro0=i0\nintro0maxframes=100\nrepeat1=w1\nintro1=i1\n"
                             "repeat=alles\nklick0=Mm_003, mm_004\nzuspic1=extra\nmouseoff=a\n"
                             "[STEP3]\ncorrect=\n[STEP4]\ncorrect=x\n");
    // A bare section counts as a step. Indexes 0 and 5 have no section.
    EXPECT_TRUE(StepExists(part, 1));
    EXPECT_FALSE(StepExists(part, 5));
    EXPECT_FALSE(StepExists(part, 0));

    const StepDefinition s1 = ReadStep(part, 1); // a section without keys is a step
    EXPECT_FALSE(s1.expectsAnswer());
    EXPECT_EQ(s1.correct, -1);
    EXPECT_EQ(s1.dontcount, -1);
    EXPECT_EQ(s1.ident, QStringLiteral("???"));
    EXPECT_EQ(s1.jumpifcorrect, -1);
    EXPECT_EQ(s1.spacing, -1);
    EXPECT_TRUE(s1.pictures.isEmpty());
    // klick0 is kept wrapped in commas, so an absent key gives ",,".
    EXPECT_EQ(s1.klick0, QStringLiteral(",,"));

    const StepDefinition s2 = ReadStep(part, 2);
    EXPECT_TRUE(s2.expectsAnswer());
    EXPECT_EQ(s2.correct, 1);
    // dontcount=1 is what makes the step unscored.
    EXPECT_TRUE(s2.unscored());
    EXPECT_EQ(s2.ident, QStringLiteral("I3"));
    EXPECT_EQ(s2.desc, QStringLiteral("Ball"));
    EXPECT_EQ(s2.end, 1);
    EXPECT_EQ(s2.lehrerin, 1);
    EXPECT_EQ(s2.jumpifcorrect, 5);
    EXPECT_EQ(s2.jumpifwrong, 2);
    EXPECT_EQ(s2.feedback0, QStringLiteral("gut"));
    EXPECT_EQ(s2.feedback1, QStringLiteral("schade"));
    // Pictures 0, 2 and 11 form a row of three; correct 1 is the picture of key 2.
    ASSERT_EQ(s2.pictures.size(), 3);
    // The list is indexed by position, not by key. Index 1 holds key 2, made static by picstatic2.
    // Picture 0 has no picstatic key.
    EXPECT_EQ(s2.pictures[1].key, 2);
    EXPECT_EQ(s2.pictures[1].name, QStringLiteral("hund"));
    EXPECT_TRUE(s2.pictures[1].isStatic);
    EXPECT_FALSE(s2.pictures[0].isStatic);
    // spacing=0 means no spacing. In step 1 the absent key read as -1.
    EXPECT_TRUE(s2.noSpacing());
    // Families end at their first empty value.
    EXPECT_EQ(s2.radav, (QStringList{QStringLiteral("r0"), QStringLiteral("r1")}));
    ASSERT_EQ(s2.intro.size(), 2);
    // intro0maxframes gives 100. intro1 has no maxframes key and gets 999999. repeat1 belongs to
    // intro 1 only.
    EXPECT_EQ(s2.intro[0].maxFrames, 100);
    EXPECT_EQ(s2.intro[0].repeat, QString());
    EXPECT_EQ(s2.intro[1].maxFrames, 999999);
    EXPECT_EQ(s2.intro[1].repeat, QStringLiteral("w1"));
    // The plain repeat key, with no number, is kept separately from the per-intro repeats.
    EXPECT_EQ(s2.repeat, QStringLiteral("alles"));
    // The list is lower-cased, the space after the comma is dropped and the whole is wrapped in
    // commas: "Mm_003, mm_004" becomes ",mm_003,mm_004,".
    EXPECT_EQ(s2.klick0, QStringLiteral(",mm_003,mm_004,"));
    EXPECT_EQ(s2.zuspic1, QStringLiteral("extra"));
    EXPECT_EQ(s2.mouseoff, QStringLiteral(",a,"));

    EXPECT_FALSE(ReadStep(part, 3).expectsAnswer()); // present but empty: an instruction step
    const StepDefinition s4 = ReadStep(part, 4);     // not a number: a question nobody answers right
    EXPECT_TRUE(s4.expectsAnswer());
    EXPECT_EQ(s4.correct, -1);
}

// The pictures a step's row must show for what it names: demonstrations and extra pictures on picture 1
// (…0 and the centred or first-placed extra picture) or on picture 2 (…1).
TEST(StepPictures, TheRowMustHoldThePicturesTheStepNames)
{
    // Each key set goes into an otherwise empty STEP1. "zus1off" and the mouse keys need no
    // picture. The last case needs 2 although klick0 alone would need 1, so the largest
    // requirement wins.
    const std::pair<const char *, int> cases[] = {
        {"", 0},
        {"zus1off=x", 0},
        {"mouseoff=x\nmousepos=x", 0},
        {"klick0=x", 1},
        {"animi0=x", 1},
        {"zus1on=x", 1},
        {"zus2on0=x", 1},
        {"klick1=x", 2},
        {"animi1=x", 2},
        {"zus1on1=x", 2},
        {"zus2on1=x\nklick0=y", 2},
    };
    for (const auto &[keys, needed] : cases) {
        // The trailing newline ends the last key's line.
        const IniFile part = IniFile::fromBytes(QByteArray("[STEP1]\n") + keys + "\n");
        EXPECT_EQ(PicturesNeededByStep(ReadStep(part, 1)), needed) << keys;
    }
}
