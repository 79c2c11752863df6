#include "EngineHarness.h"
#include "engine/RunSetup.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"

#include <gtest/gtest.h>

namespace {

struct RefusalCase
{
    const char *name;
    std::function<void(EngineHarness &)> spoil;
    const char *message; // a part of the German message
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class Refusal : public ::testing::TestWithParam<RefusalCase>
{
};

QString testsWith(const QString &testSection)
{
    return QStringLiteral("[general]\nslot1=de\nslot2=\n[TEST1]\n") + testSection;
}

const QString kGoodTest = QStringLiteral("title=Sprachtest\nlanguage=1\npart1=TEIL1\n");

} // namespace

TEST_P(Refusal, ABadTestIsRefusedBeforeTheKeyboardIsLockedAndNothingIsStored)
{
    EngineHarness h;
    h.setTests(testsWith(kGoodTest));
    h.setPart(QStringLiteral("TEIL1"), QStringLiteral("[STEP1]\ncorrect=0\npic0=a\n"));
    h.storeResult(1, 1, 1, 0, 0);
    h.storeEvent(1, 1, evQuestionAsked);
    h.prepareFresh(1, 1);
    GetParam().spoil(h);

    try {
        h.window().RunTest(false, false, false, false);
        FAIL() << "the run was not refused";
    } catch (const TestRefused &e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(GetParam().message))) << e.message().toStdString();
    }
    EXPECT_EQ(h.keyboardLock.engageCount(), 0);
    EXPECT_FALSE(h.window().isVisible());
    EXPECT_FALSE(ctx().testRunning);
    h.data.dmod().DBTe.setDatabase(h.data.file(QStringLiteral("result") + h.studentId + QStringLiteral(".db")));
    EXPECT_EQ(h.results(), (QList<EngineHarness::Row>{{1, 1, 1, 0, 0}}));
    EXPECT_EQ(h.events(), (QList<EngineHarness::Event>{{1, 1, evQuestionAsked, 0}}));
    EXPECT_EQ(h.slotStatus(1), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(
    RunTest, Refusal,
    ::testing::Values(
        RefusalCase{"UnknownTest", [](EngineHarness &) { ctx().curTest = QStringLiteral("7"); }, "Der Test 7 ist"},
        RefusalCase{"TestNumberNotANumber", [](EngineHarness &) { ctx().curTest = QStringLiteral("1x"); }, "\"1x\""},
        RefusalCase{"TestWithoutTitle",
                    [](EngineHarness &h) { h.setTests(testsWith(QStringLiteral("language=1\npart1=TEIL1\n"))); },
                    "nicht definiert"},
        RefusalCase{
            "LanguageZero",
            [](EngineHarness &h) { h.setTests(testsWith(QStringLiteral("title=T\nlanguage=0\npart1=TEIL1\n"))); },
            "keine gültige Sprache"},
        RefusalCase{
            "LanguageSix",
            [](EngineHarness &h) { h.setTests(testsWith(QStringLiteral("title=T\nlanguage=6\npart1=TEIL1\n"))); },
            "keine gültige Sprache"},
        RefusalCase{
            "LanguageGarbage",
            [](EngineHarness &h) { h.setTests(testsWith(QStringLiteral("title=T\nlanguage=de\npart1=TEIL1\n"))); },
            "keine gültige Sprache"},
        RefusalCase{
            "LanguageOfASlotWithoutName",
            [](EngineHarness &h) { h.setTests(testsWith(QStringLiteral("title=T\nlanguage=2\npart1=TEIL1\n"))); },
            "keine gültige Sprache"},
        RefusalCase{"NoParts", [](EngineHarness &h) { h.setTests(testsWith(QStringLiteral("title=T\nlanguage=1\n"))); },
                    "keine Teile"},
        RefusalCase{"DamagedPartFile", [](EngineHarness &h) { h.config.failOn(QStringLiteral("teil1.INI")); },
                    "Die Datei TEIL1.ini des Tests"},
        RefusalCase{"PartFileMissingFromAFolder",
                    [](EngineHarness &h) {
                        h.config.setMissingRaises(true);
                        h.setTests(testsWith(QStringLiteral("title=T\nlanguage=1\npart1=TEIL1\npart2=FEHLT\n")));
                    },
                    "FEHLT.ini"},
        RefusalCase{"UnreadableTestsIni", [](EngineHarness &h) { h.config.failOn(QStringLiteral("tests.ini")); },
                    "tests.ini"},
        RefusalCase{"ChildIdNotANumber", [](EngineHarness &) { ctx().curStudentId = QStringLiteral("7;1"); },
                    "Nummer des Kindes"},
        RefusalCase{"SlotOutOfRange", [](EngineHarness &) { ctx().curSlot = QStringLiteral("9"); }, "Slot \"9\""},
        RefusalCase{"ResultDatabaseUnusable",
                    [](EngineHarness &h) {
                        h.data.dmod().DBTe.setDatabase(h.data.file(QStringLiteral("no/such/folder/result.db")));
                    },
                    "Ergebnisdatenbank"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RunTest, GarbageInTheDefinitionNeverStopsARun)
{
    EngineHarness h;
    h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=T\nlanguage=1\nver=1\nrepeats=viele\n"
                              "waittime=-5\nusebw=ja\nscore1=x\nscore1anz=?\npart1=TEIL1\n"));
    h.setPart(QStringLiteral("TEIL1"), QStringLiteral("[STEP1]\nintro0=x_0a1-003\nident=i99\njumpifcorrect=zwei\n"
                                                      "[STEP2]\ncorrect=abc\npic0=a\ndontcount=?\n"));
    h.prepareFresh(1, 1);
    h.script.click(1, 2, 1);
    ASSERT_TRUE(h.runTest(false, false, true));
    // correct "abc" is a question whose right position is -1: no answer is right.
    EXPECT_EQ(h.results(), (QList<EngineHarness::Row>{{1, 1, 1, -1, -1}, {1, 1, 2, 0, -1}}));
    EXPECT_EQ(h.slotStatus(1), QStringLiteral("1"));
    // A wait time of 0 or less never fires the repeat.
    EXPECT_EQ(h.run().tmrRepeat().interval(), 0);
}
