/*
 * Checks the main window's run-test action from the test choice to the hand-over and the cleanup
 * afterwards. The fixture writes test definitions, a settings file and two children, then installs
 * a hook so that the main window builds a RecordingWindow instead of a real test window. Each
 * hand-over logs a snapshot of the run context and then calls the fixture's onRun callback. That
 * callback lets a test inspect the databases mid-run, move the pointer or throw. Dialogs are
 * answered ahead of time: ModalDriver queues a handler for the test choice and the message
 * recorder is primed with the next yes/no answer, so both must be set up before runTest.
 */
#include "AdminFixture.h"
#include "ModalDriver.h"
#include "OtherStation.h"
#include "admin/StudentListModel.h"
#include "admin/TestOffer.h"
#include "admin/ui/ChildrenList.h"
#include "admin/ui/OptionsPage.h"
#include "admin/ui/TstartTest.h"
#include "engine/RunSetup.h"
#include "foundation/DateUtils.h"
#include "foundation/RunContext.h"
#include "foundation/SqlLiterals.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"
#include "platform/SqliteConnection.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

using Message = MessageRecorder::Message;

namespace {

// The exact text shown when another process holds the child's lock; compared whole in the lock
// test.
const QString kLocked = QStringLiteral(
    "Dieser Datensatz ist zur Zeit wegen Bearbeitung oder eines Tests an einer anderen Station gesperrt.");

// What a test window saw when the main window handed it a run or a review.
struct Handover
{
    QString kind; // "run" or "review"
    QString child, test, slot;
    // -1 marks a value not yet recorded; record fills both from the run context.
    int part = -1, step = -1;
    int volume = -1, balloonMin = -1, balloonMax = -1, balloonSerie = -1;
    TestWindowSettings settings;
    // showTree starts true and only RunTest overwrites it, so a review hand-over keeps true.
    bool waitForCtrlZ = false, navigation = false, counter = false, showTree = true;
    QString lock;
    // Connection states at hand-over time: a fresh run expects both closed, a review expects the
    // results database open.
    bool mainConnected = true, resultsConnected = false;
};

// Kind, child, test, slot and the point the run starts from, in one line.
QString handedOver(const Handover &h)
{
    return QStringLiteral("%1 child %2 test %3 slot %4 from %5/%6")
        .arg(h.kind, h.child, h.test, h.slot)
        .arg(h.part)
        .arg(h.step);
}

// Stands in for the test window and appends one Handover per call to the fixture's list. m_onRun
// is a reference to the fixture's std::function, not a copy, so a callback assigned in a test body
// after SetUp is still the one called at run time.
class RecordingWindow final : public TestWindow
{
public:
    RecordingWindow(const TestWindowSettings &settings, QList<Handover> &log, const std::function<void()> &onRun)
        : m_settings(settings), m_log(log), m_onRun(onRun)
    {
    }
    void RunTest(bool showTree, bool waitForCtrlZ, bool navigation, bool counter) override
    {
        Handover h = record(QStringLiteral("run"));
        h.showTree = showTree;
        h.waitForCtrlZ = waitForCtrlZ;
        h.navigation = navigation;
        h.counter = counter;
        m_log << h;
        // An empty callback is skipped, so tests that leave onRun unset simply log the hand-over.
        if (m_onRun)
            m_onRun();
    }
    // A review only logs and never calls onRun, so a failing onRun proves that no RunTest call
    // happened.
    void ReviewAnswers() override { m_log << record(QStringLiteral("review")); }

private:
    // Reads the global run context at the moment of hand-over, so each Handover shows what the
    // main window set up before opening the test window.
    Handover record(const QString &kind) const
    {
        const RunContext &c = ctx();
        Handover h;
        h.kind = kind;
        h.child = c.curStudentId;
        h.test = c.curTest;
        h.slot = c.curSlot;
        h.part = c.curPart;
        h.step = c.resumeStep;
        h.volume = c.soundVolume;
        h.balloonMin = c.balloonMin;
        h.balloonMax = c.balloonMax;
        h.balloonSerie = c.balloonSerie;
        h.settings = m_settings;
        h.lock = c.lockName;
        h.mainConnected = c.dmod->DB.connected();
        h.resultsConnected = c.dmod->DBTe.connected();
        return h;
    }

    TestWindowSettings m_settings;
    QList<Handover> &m_log;
    const std::function<void()> &m_onRun;
};

class RunTest : public ::testing::Test
{
protected:
    // The definitions give each refusal path its own test. TEST1 to TEST3 are valid on slots 1 and
    // 2. TEST4 uses slot 3, whose name is empty, and TEST5 uses a language outside 1..5. TEST6
    // names a part file that is never written, and TEST7's second part trips the picture check.
    // TEST50 is never offered. The titles are written as single Latin-1 bytes such as \xfc.
    void SetUp() override
    {
        folder.writeFile(QStringLiteral("configdemob/tests.ini"),
                         "[general]\r\nslot1=Deutsch\r\nslot2=T\xfcrkisch\r\nslot3=\r\n"
                         "[TEST1]\r\ntitle=Deutsch lang\r\norder=002\r\nlanguage=1\r\npart1=TEIL1\r\n"
                         "[TEST2]\r\ntitle=Deutsch kurz\r\norder=001\r\nlanguage=1\r\npart1=TEIL1\r\n"
                         "[TEST3]\r\ntitle=T\xfcrkisch\r\norder=003\r\nlanguage=2\r\npart1=TEIL1\r\n"
                         "[TEST4]\r\ntitle=Ohne Slot\r\norder=009\r\nlanguage=3\r\n"
                         "[TEST5]\r\ntitle=Kaputt\r\norder=009\r\nlanguage=7\r\n"
                         "[TEST6]\r\ntitle=Ohne Datei\r\norder=010\r\nlanguage=1\r\npart1=FEHLT\r\n"
                         "[TEST7]\r\ntitle=Falsches Bild\r\norder=011\r\nlanguage=1\r\npart1=TEIL1\r\n"
                         "part2=TEIL2\r\n"
                         "[TEST50]\r\ntitle=Nie\r\norder=000\r\nlanguage=1\r\n");
        folder.writeFile(QStringLiteral("configdemob/TEIL1.ini"), "[STEP1]\r\ncorrect=0\r\npic0=a\r\npic1=b\r\n");
        // The second step's demonstrated click names a second picture the step does not show.
        folder.writeFile(QStringLiteral("configdemob/TEIL2.ini"),
                         "[STEP1]\r\npic0=a\r\npic1=b\r\nklick1=x\r\n[STEP2]\r\npic0=a\r\nklick1=x\r\n");
        // The values a fresh start must hand over: volume 60, balloons 5/8/2, no intro, an outro
        // and frame rate 2.
        folder.writeFile(QStringLiteral("zunderfeld.ini"),
                         "[config]\r\nglobvol=60\r\nshowintro=0\r\nshowouttro=1\r\nframerate=2\r\nwaitaftertest=1\r\n"
                         "[ballons]\r\nminimum=5\r\nmaximum=8\r\nserie=2\r\n");
        // adler has no slot data at all; berg has slot 1 complete (status 1) with test 2, which
        // the refusal and review tests rely on.
        adler = folder.addStudent(QStringLiteral("Adler"), QStringLiteral("Max"), QStringLiteral("2019-9-30"));
        berg = folder.addStudent(QStringLiteral("Berg"), QStringLiteral("Zoe"), QStringLiteral("2019-03-05"),
                                 {{QStringLiteral("date1"), QStringLiteral("2024-9-1")},
                                  {QStringLiteral("status1"), QStringLiteral("1")},
                                  {QStringLiteral("test1"), QStringLiteral("2")}});
        MainFormHooks hooks;
        // Every test window the main window asks for shares this fixture's handovers list and
        // onRun callback.
        hooks.testWindows = [this](const TestWindowSettings &settings, QWidget *) -> std::unique_ptr<TestWindow> {
            return std::make_unique<RecordingWindow>(settings, handovers, onRun);
        };
        window = folder.makeWindow(hooks);
        ASSERT_EQ(folder.start(*window), TmainForm::StartupResult::Started);
        ctx().devMode = false; // the fixture's plain content folders count as developer mode
    }

    void select(const QString &id)
    {
        // Selecting alone is not enough: the click and the idle pass let the main window update
        // its state for the selected child.
        window->lv()->selectRow(window->lv()->model()->rowOf(id));
        window->lv()->lvClick();
        window->appEventsIdle();
    }
    void runTest() { window->action(QStringLiteral("actRunTest"))->trigger(); }
    // Chooses the offered entry with this text in the test choice.
    void choose(const QString &shown)
    {
        // Only queues the answer, so it must come before runTest. The ASSERT leaves just the
        // lambda, which is why the index is checked before it is used.
        driver.then<TstartTest>([shown](TstartTest &d) {
            const int index = d.cbb1->findText(shown);
            ASSERT_GE(index, 0) << shown.toStdString();
            d.cbb1->setCurrentIndex(index);
            QTest::mouseClick(d.btnGo, Qt::LeftButton);
        });
    }
    QString column(const QString &id, const QString &name)
    {
        // value(0) yields an empty string when the child row is gone.
        return folder.strings(QStringLiteral("select %1 from student where id=%2").arg(name, id)).value(0);
    }
    // Leaves out the 'Start' entries written at startup, so a test with no run sees an empty list.
    QStringList log() { return folder.strings(QStringLiteral("select event from log where event<>'Start'")); }

    // The child's result database with answer rows (slot, part, step) written by an earlier run.
    void storeAnswers(const QString &id, const QList<std::array<int, 3>> &rows)
    {
        SqliteConnection db;
        db.setDatabase(folder.dataDir() + QStringLiteral("result%1.db").arg(id));
        // With setMustExist(false) the file is created if absent, as for a child who never ran a
        // test; answer and correct are always stored as 0.
        db.setMustExist(false);
        db.execute(QStringLiteral("create table if not exists ergebnis(studentid integer,slot integer,subtest integer, "
                                  "step integer,answer integer,correct integer)"));
        for (const auto &[slot, part, step] : rows)
            db.execute(
                QStringLiteral("insert into ergebnis values(%1,%2,%3,%4,0,0)").arg(id).arg(slot).arg(part).arg(step));
    }
    QStringList answers(const QString &id)
    {
        SqliteConnection db;
        db.setDatabase(folder.dataDir() + QStringLiteral("result%1.db").arg(id));
        SqliteStatement q(db);
        // Each row is read as slot/part/step, e.g. 1/2/4, sorted so list comparisons do not depend
        // on insert order.
        q.setSql(QStringLiteral("select slot||'/'||subtest||'/'||step from ergebnis order by slot,subtest,step"));
        QStringList out;
        for (q.open(); !q.eof(); q.next())
            out << q.text(0);
        return out;
    }
    bool exists(const QString &name) { return QFile::exists(folder.dataDir() + name); }
    QString today() { return SqlDateText(QDate::currentDate()); }

    ProgramFolder folder;
    ModalDriver driver;
    std::unique_ptr<TmainForm> window;
    QList<Handover> handovers;
    std::function<void()> onRun;
    QString adler, berg;
};

TEST_F(RunTest, AFreshStartClearsTheSlotAndHandsTheRunOver)
{
    // Two answers in slot 1 and one in slot 2. Choosing index 1 picks "Deutsch lang", which is
    // TEST1 on slot 1, so only the slot 2 answer should survive the fresh start.
    storeAnswers(adler, {{1, 1, 1}, {1, 2, 4}, {2, 1, 1}});
    select(adler);
    driver.then<TstartTest>([](TstartTest &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Test starten"));
        EXPECT_EQ(d.Label1->text(), QStringLiteral("Bitte wählen Sie den für Max Adler zu startenden Test"));
        EXPECT_TRUE(d.cbb1->isVisible());
        QStringList shown;
        for (int i = 0; i < d.cbb1->count(); ++i)
            shown << d.cbb1->itemText(i);
        // By order value, then title; test 50 never.
        EXPECT_EQ(shown, (QStringList{QStringLiteral("Deutsch kurz"), QStringLiteral("Deutsch lang"),
                                      QStringLiteral("Türkisch"), QStringLiteral("Kaputt"), QStringLiteral("Ohne Slot"),
                                      QStringLiteral("Ohne Datei"), QStringLiteral("Falsches Bild")}));
        EXPECT_EQ(d.cbb1->currentIndex(), 0);
        d.cbb1->setCurrentIndex(1);
        QTest::mouseClick(d.btnGo, Qt::LeftButton);
    });
    onRun = [&] {
        // Meanwhile the slot is marked started and its old answers are gone; other slots keep theirs.
        EXPECT_EQ(answers(adler), QStringList{QStringLiteral("2/1/1")});
        EXPECT_EQ(column(adler, QStringLiteral("status1")), QStringLiteral("0"));
        EXPECT_EQ(column(adler, QStringLiteral("date1")), today());
        EXPECT_EQ(column(adler, QStringLiteral("test1")), QStringLiteral("1"));
        // The run hides the pointer and leaves it anywhere.
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        QCursor::setPos(3, 4);
        // Marks the slot complete during the run; after the run the list's column 3 shows image 5,
        // unlike the 3 seen after runs that end without this.
        folder.sql(QStringLiteral("update student set status1='1' where id=") + adler);
    };
    runTest();

    ASSERT_EQ(handovers.size(), 1);
    const Handover &h = handovers[0];
    // "from 0/0" is the fresh-start point: part 0, step 0.
    EXPECT_EQ(handedOver(h), QStringLiteral("run child %1 test 1 slot 1 from 0/0").arg(adler));
    EXPECT_EQ(h.volume, 60);
    EXPECT_EQ(window->options()->trkVol()->value(), 60);
    EXPECT_EQ(h.balloonMin, 5);
    EXPECT_EQ(h.balloonMax, 8);
    EXPECT_EQ(h.balloonSerie, 2);
    EXPECT_FALSE(h.settings.showIntro);
    EXPECT_TRUE(h.settings.showOuttro);
    EXPECT_EQ(h.settings.frameRate, 2);
    EXPECT_FALSE(h.showTree);
    EXPECT_TRUE(h.waitForCtrlZ);
    EXPECT_FALSE(h.navigation);
    // Compared with the context's own counterVisible, so this passes whatever value that setting
    // has.
    EXPECT_EQ(h.counter, ctx().counterVisible);
    EXPECT_EQ(h.lock, adler); // held for the whole run
    // Both databases stay closed while the test window runs.
    EXPECT_FALSE(h.mainConnected);
    EXPECT_FALSE(h.resultsConnected);

    EXPECT_EQ(log(), QStringList{QStringLiteral("Teststart neu 1/1 für ID ") + adler});
    // The old result database is backed up as result<id>_001.bak before the slot is cleared.
    EXPECT_TRUE(exists(QStringLiteral("result%1_001.bak").arg(adler)));
    EXPECT_TRUE(folder.messages().isEmpty());
    // Afterwards: lock and databases released, the pointer visible in the centre, the list current.
    EXPECT_TRUE(ctx().lockName.isEmpty());
    EXPECT_FALSE(folder.dmod().DB.connected());
    EXPECT_FALSE(folder.dmod().DBTe.connected());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QCursor::pos(), QGuiApplication::primaryScreen()->geometry().center());
    StudentListModel *m = window->lv()->model();
    EXPECT_EQ(m->cellImage(m->rowOf(adler), 3), 5);
    EXPECT_EQ(ctx().curStudentId, adler);
}

TEST_F(RunTest, AnInterruptedRunIsContinuedBehindItsLastAnswer)
{
    // Both slots are interrupted (status '0'); slot 1 has the later date, so it is the one offered
    // first.
    folder.sql(QStringLiteral("update student set status1='0',test1=2,date1='2024-9-1',status2='0',test2=3,"
                              "date2='2024-08-30' where id=") +
               adler);
    storeAnswers(adler, {{1, 1, 1}, {1, 2, 1}, {1, 2, 3}, {2, 1, 1}});

    // No: nothing is written and nothing runs.
    select(adler);
    // Primes the recorder to answer the next question with No.
    folder.recorder().answerNext(false);
    runTest();
    EXPECT_TRUE(handovers.isEmpty());
    EXPECT_TRUE(log().isEmpty());
    EXPECT_EQ(column(adler, QStringLiteral("date1")), QStringLiteral("2024-9-1"));
    EXPECT_EQ(folder.messages(),
              (QList<Message>{
                  {MessageKind::Question, QStringLiteral("Der unterbrochene Deutsch kurz wird fortgesetzt. OK?")}}));

    // Yes: the run of the slot started last goes on behind its last stored answer.
    folder.recorder().answerNext(true);
    runTest();
    ASSERT_EQ(handovers.size(), 1);
    // The last stored slot 1 answer is 1/2/3, so the run resumes at part 2, step 3; the answers
    // count of 4 shows nothing was deleted.
    EXPECT_EQ(handedOver(handovers[0]), QStringLiteral("run child %1 test 2 slot 1 from 2/3").arg(adler));
    EXPECT_EQ(answers(adler).size(), 4);
    EXPECT_EQ(column(adler, QStringLiteral("status1")), QStringLiteral("0"));
    EXPECT_EQ(column(adler, QStringLiteral("date1")), today());
    EXPECT_EQ(log(), QStringList{QStringLiteral("Testfortsetzung 1/2 für ID %1 bei 2/3").arg(adler)});

    // A test that is no longer offered is not continued: the other interrupted run is.
    ctx().testEnabled[2] = false;
    folder.recorder().answerNext(true);
    runTest();
    ASSERT_EQ(handovers.size(), 2);
    EXPECT_EQ(handedOver(handovers[1]), QStringLiteral("run child %1 test 3 slot 2 from 1/1").arg(adler));
    EXPECT_EQ(folder.messages().last().text, QStringLiteral("Der unterbrochene Türkisch wird fortgesetzt. OK?"));
}

TEST_F(RunTest, AContinuationPointThatCannotBeReadStartsAtTheBeginning)
{
    folder.sql(QStringLiteral("update student set status1='0',test1=2,date1='2024-9-1' where id=") + adler);
    // The answer table exists but has only a column named a, so reading the last answer fails.
    SqliteConnection db; // a result database whose answer table lacks its columns
    db.setDatabase(folder.dataDir() + QStringLiteral("result%1.db").arg(adler));
    db.setMustExist(false);
    db.execute(QStringLiteral("create table ergebnis(a)"));
    db.disconnect();
    select(adler);
    folder.recorder().answerNext(true);
    runTest();
    ASSERT_EQ(handovers.size(), 1);
    EXPECT_EQ(handedOver(handovers[0]), QStringLiteral("run child %1 test 2 slot 1 from 0/0").arg(adler));
    // The failed read puts ERR in the log entry and falls back to 0/0.
    EXPECT_EQ(log(), QStringList{QStringLiteral("Testfortsetzung ERR1/2 für ID %1 bei 0/0").arg(adler)});
}

TEST_F(RunTest, RefusedStartsWriteNothing)
{
    struct Case
    {
        const char *name;
        QString choice;
        Message message;
    };
    // Two refusals hit berg's completed slot 1 from either of its tests. The other two hit a bad
    // language: TEST4's slot 3 has no name and TEST5's language 7 lies outside 1..5.
    const Case cases[] = {
        {"complete slot, its own test",
         QStringLiteral("Deutsch kurz"),
         {MessageKind::Info,
          QStringLiteral("Für diese Sprache existieren bei diesem Kind bereits komplette Ergebnisse.")}},
        {"complete slot, another test",
         QStringLiteral("Deutsch lang"),
         {MessageKind::Info,
          QStringLiteral("Für diese Sprache existieren bei diesem Kind bereits komplette Ergebnisse.")}},
        {"slot without a name",
         QStringLiteral("Ohne Slot"),
         {MessageKind::Error, QStringLiteral("Der Test \"Ohne Slot\" hat keine gültige Sprache: language muss ein "
                                             "benannter Slot von 1 bis 5 sein.")}},
        {"language outside 1..5",
         QStringLiteral("Kaputt"),
         {MessageKind::Error, QStringLiteral("Der Test \"Kaputt\" hat keine gültige Sprache: language muss ein "
                                             "benannter Slot von 1 bis 5 sein.")}},
    };
    storeAnswers(berg, {{1, 1, 1}});
    select(berg);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folder.recorder().clear();
        choose(c.choice);
        runTest();
        EXPECT_EQ(folder.messages(), QList<Message>{c.message});
        EXPECT_TRUE(handovers.isEmpty());
        EXPECT_EQ(answers(berg), QStringList{QStringLiteral("1/1/1")});
        // date1, status1 and test1 must keep their values, and coalesce shows the untouched NULL
        // status3 as '-'.
        EXPECT_EQ(folder.strings(QStringLiteral("select coalesce(date1,'')||status1||test1||coalesce(status3,'-') "
                                                "from student where id=") +
                                 berg),
                  QStringList{QStringLiteral("2024-9-1"
                                             "1"
                                             "2"
                                             "-")});
        EXPECT_TRUE(log().isEmpty());
        EXPECT_TRUE(ctx().lockName.isEmpty());
    }
    // Cancelling the choice writes nothing either.
    driver.then<TstartTest>([](TstartTest &d) { QTest::mouseClick(d.btnAbbruch1, Qt::LeftButton); });
    folder.recorder().clear();
    runTest();
    EXPECT_TRUE(folder.messages().isEmpty());
    EXPECT_TRUE(log().isEmpty());
}

// A test that could only fail once it runs is refused before anything is written: the slot keeps its
// answers, its status and its date, on a fresh start and on a continuation alike.
TEST_F(RunTest, ATestThatCannotRunChangesNothing)
{
    const QString badPicture = QStringLiteral("Schritt 2 der Datei TEIL2.ini des Tests \"Falsches Bild\" zeigt nur ein "
                                              "Bild, nennt aber Bild 2 für eine Vorführung oder ein Zusatzbild.");
    storeAnswers(adler, {{1, 1, 1}, {1, 1, 2}});
    select(adler);
    // coalesce turns each NULL into '-', so adler's empty slot reads "---".
    const auto unchanged = [&](const QString &slotColumns) {
        EXPECT_TRUE(handovers.isEmpty());
        EXPECT_EQ(answers(adler), (QStringList{QStringLiteral("1/1/1"), QStringLiteral("1/1/2")}));
        EXPECT_EQ(folder.strings(QStringLiteral("select coalesce(date1,'-')||coalesce(status1,'-')||coalesce(test1,'-')"
                                                " from student where id=") +
                                 adler),
                  QStringList{slotColumns});
        EXPECT_TRUE(log().isEmpty());
        EXPECT_TRUE(ctx().lockName.isEmpty());
    };
    for (const QString &choice : {QStringLiteral("Ohne Datei"), QStringLiteral("Falsches Bild")}) {
        SCOPED_TRACE(choice.toStdString());
        folder.recorder().clear();
        choose(choice);
        runTest();
        ASSERT_EQ(folder.messages().size(), 1);
        EXPECT_EQ(folder.messages()[0].kind, MessageKind::Error);
        if (choice == QLatin1String("Ohne Datei"))
            EXPECT_TRUE(folder.messages()[0].text.startsWith(
                QStringLiteral("Die Datei FEHLT.ini des Tests \"Ohne Datei\" kann nicht gelesen werden: ")))
                << folder.messages()[0].text.toStdString();
        else
            EXPECT_EQ(folder.messages()[0].text, badPicture);
        unchanged(QStringLiteral("---"));
    }
    // An interrupted run of that test is not continued either: no question, nothing written.
    folder.sql(QStringLiteral("update student set date1='2024-9-1',status1='0',test1=7 where id=") + adler);
    folder.recorder().clear();
    runTest();
    // The continuation is checked before its question, so the only message is the picture error.
    EXPECT_EQ(folder.messages(), (QList<Message>{{MessageKind::Error, badPicture}}));
    unchanged(QStringLiteral("2024-9-107"));
}

TEST_F(RunTest, AChildLockedByAnotherProcessIsLeftAlone)
{
    select(adler);
    OtherStation other(folder.dataDir(), adler);
    // Waits until the other process reports that it holds adler's lock before running.
    ASSERT_EQ(other.reply(), QStringLiteral("held"));
    runTest();
    EXPECT_EQ(folder.messages(), (QList<Message>{{MessageKind::Info, kLocked}}));
    EXPECT_TRUE(handovers.isEmpty());
    // The refusal comes before the result database is opened, so no file is created.
    EXPECT_FALSE(exists(QStringLiteral("result%1.db").arg(adler)));
    EXPECT_TRUE(log().isEmpty());
    // The replay path also respects the lock and adds a second message.
    emit window->lv()->replayRequested(1);
    EXPECT_EQ(folder.messages().size(), 2);
    EXPECT_TRUE(handovers.isEmpty());
}

TEST_F(RunTest, NoOfferAndVanishedChildren)
{
    select(adler);
    // With every test disabled, the run and the replay give different errors, in that order.
    ctx().testEnabled.fill(false);
    runTest();
    emit window->lv()->replayRequested(1);
    EXPECT_EQ(folder.messages(),
              (QList<Message>{{MessageKind::Error, QStringLiteral("Für dieses Kind ist kein aktiver Test verfügbar. "
                                                                  "Bitte prüfen Sie Ihre Konfiguration!")},
                              {MessageKind::Error, QStringLiteral("Alle Tests sind deaktiviert, es kann kein Test "
                                                                  "gestartet werden. Bitte prüfen Sie Ihre "
                                                                  "Konfiguration!")}}));
    EXPECT_TRUE(handovers.isEmpty());
    EXPECT_TRUE(ctx().lockName.isEmpty());

    folder.recorder().clear();
    // Deleting the child behind the main window's back; the run must notice, report it and remove
    // the row from the list.
    folder.sql(QStringLiteral("delete from student where id=") + adler);
    runTest();
    EXPECT_EQ(folder.messages(),
              (QList<Message>{{MessageKind::Info, QStringLiteral("Der gewünschte Datensatz wurde zwischenzeitlich an "
                                                                 "einer anderen Station gelöscht!")}}));
    EXPECT_EQ(window->lv()->model()->rowOf(adler), -1);
}

TEST_F(RunTest, DemonstrationEntriesAndDeveloperModeRunInNavigationMode)
{
    // demok set to J marks a demonstration entry, which runs in navigation mode without developer
    // mode.
    const QString demo = folder.addStudent(QStringLiteral("Demo"), QStringLiteral("Kind"), QStringLiteral("2019-1-1"),
                                           {{QStringLiteral("demok"), QStringLiteral("J")}});
    window->lv()->reload();
    struct Case
    {
        QString child;
        bool devMode;
        bool navigation;
    };
    for (const Case &c : {Case{demo, false, true}, Case{adler, true, true}, Case{adler, false, false}}) {
        handovers.clear();
        ctx().devMode = c.devMode;
        select(c.child);
        choose(QStringLiteral("Deutsch lang"));
        runTest();
        ASSERT_EQ(handovers.size(), 1);
        EXPECT_EQ(handovers[0].navigation, c.navigation) << c.child.toStdString() << c.devMode;
        // Clears status1 after each run, so the next case starts fresh through the test choice.
        folder.sql(QStringLiteral("update student set status1=null"));
    }
}

TEST_F(RunTest, UnreadableSettingsFallBack)
{
    QFile::remove(folder.file(QStringLiteral("zunderfeld.ini")));
    // A directory at the settings path cannot be read as a file, so the hand-over uses the
    // defaults: volume 50, balloons 4/4/3, intro and outro on, frame rate 1.
    QDir().mkpath(folder.file(QStringLiteral("zunderfeld.ini"))); // cannot be read as a file
    select(adler);
    choose(QStringLiteral("Deutsch lang"));
    runTest();
    ASSERT_EQ(handovers.size(), 1);
    const Handover &h = handovers[0];
    EXPECT_EQ(h.volume, 50);
    EXPECT_EQ(h.balloonMin, 4);
    EXPECT_EQ(h.balloonMax, 4);
    EXPECT_EQ(h.balloonSerie, 3);
    EXPECT_TRUE(h.settings.showIntro);
    EXPECT_TRUE(h.settings.showOuttro);
    EXPECT_EQ(h.settings.frameRate, 1);
}

TEST_F(RunTest, ARefusedRunIsReportedAndEverythingReleased)
{
    select(adler);
    choose(QStringLiteral("Deutsch lang"));
    // A TestRefused thrown from the test window is shown as its own message without extra text.
    onRun = [] { throw TestRefused(QStringLiteral("Der Test 1 ist in tests.ini nicht definiert.")); };
    runTest();
    EXPECT_EQ(folder.messages(),
              (QList<Message>{{MessageKind::Error, QStringLiteral("Der Test 1 ist in tests.ini nicht definiert.")}}));
    EXPECT_TRUE(ctx().lockName.isEmpty());
    EXPECT_FALSE(folder.dmod().DB.connected());
    // The list shows the started slot.
    StudentListModel *m = window->lv()->model();
    // The slot was started before the throw, so the list shows image 3 for it.
    EXPECT_EQ(m->cellImage(m->rowOf(adler), 3), 3);
}

// An error that stops the run after the window has opened: the list shows the started slot, and the
// administrator reads that the test can be continued, then the error.
TEST_F(RunTest, ARunStoppedByAnErrorSaysItCanBeContinued)
{
    select(adler);
    choose(QStringLiteral("Deutsch lang"));
    // Unlike TestRefused, an AppException gets the note that the test can be continued, with a
    // blank line before the original text.
    onRun = [] { throw AppException(QStringLiteral("Das Bild ist zu groß: a.jpg")); };
    runTest();
    EXPECT_EQ(
        folder.messages(),
        (QList<Message>{{MessageKind::Error,
                         QStringLiteral("Der Test wurde wegen eines Fehlers abgebrochen. Die bisherigen Antworten "
                                        "sind gespeichert; der Test kann später fortgesetzt werden.\r\n\r\n"
                                        "Das Bild ist zu groß: a.jpg")}}));
    EXPECT_TRUE(ctx().lockName.isEmpty());
    EXPECT_FALSE(folder.dmod().DB.connected());
    EXPECT_FALSE(folder.dmod().DBTe.connected());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    StudentListModel *m = window->lv()->model();
    EXPECT_EQ(m->cellImage(m->rowOf(adler), 3), 3);
    EXPECT_EQ(column(adler, QStringLiteral("status1")), QStringLiteral("0"));
}

TEST_F(RunTest, AReviewShowsTheSlotAndChangesNothing)
{
    storeAnswers(berg, {{1, 1, 1}});
    select(berg);
    // The start menu has two entries; the second replays berg's completed slot 1.
    QList<QAction *> entries = window->pmStart()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1]->text(), QStringLiteral("Test Deutsch abspielen"));
    onRun = [] { ADD_FAILURE() << "a review runs no test"; };
    entries[1]->trigger();
    ASSERT_EQ(handovers.size(), 1);
    const Handover &h = handovers[0];
    EXPECT_EQ(handedOver(h), QStringLiteral("review child %1 test 2 slot 1 from 0/0").arg(berg));
    EXPECT_EQ(h.volume, 60);
    EXPECT_EQ(h.lock, berg);
    EXPECT_TRUE(h.resultsConnected);
    EXPECT_EQ(answers(berg), QStringList{QStringLiteral("1/1/1")});
    EXPECT_EQ(folder.strings(QStringLiteral("select date1||status1||test1 from student where id=") + berg),
              QStringList{QStringLiteral("2024-9-1"
                                         "1"
                                         "2")});
    // A review still makes the backup but writes no answers, columns or log, and releases the lock
    // and the results database afterwards.
    EXPECT_TRUE(exists(QStringLiteral("result%1_001.bak").arg(berg)));
    EXPECT_TRUE(log().isEmpty());
    EXPECT_TRUE(ctx().lockName.isEmpty());
    EXPECT_FALSE(folder.dmod().DBTe.connected());
}

// The offer for a birth date, stored in either form.
TEST(TestOffer, BirthDateWindowsOrderAndShownText)
{
    resetRunContext();
    RunContext &c = ctx();
    c.testEnabled.fill(true);
    c.testFrom.fill(0.0);
    // The from/until values are date-time numbers; a far-off upper bound leaves every test open
    // except test 2.
    c.testUntil.fill(2147483647.0);
    const double from2 = DateUtils::toDateTime(QDate(2018, 8, 1));
    const double until2 = DateUtils::toDateTime(QDate(2019, 8, 1));
    c.testFrom[2] = from2;
    c.testUntil[2] = until2;
    c.testEnabled[4] = false;
    const IniFile tests =
        IniFile::fromBytes("[TEST1]\r\ntitle=b\r\norder=005\r\n[TEST2]\r\ntitle=Fenster\r\norder=001\r\n"
                           "[TEST3]\r\ntitle=A\r\norder=005\r\n[TEST4]\r\ntitle=Aus\r\n"
                           "[TEST6]\r\norder=000\r\n[TEST50]\r\ntitle=Nie\r\n");
    struct Case
    {
        const char *geb;
        QList<int> tests;
    };
    // An empty or unparseable birth date offers test 2 as well. The window includes 2018-08-01 and
    // excludes 2019-08-01, whether the date has padding or a time. Tests 3 and 1 share order 005
    // and sort by title, "A" before "b". Test 4 is disabled, and TEST6 with no title and TEST50
    // are never offered.
    const Case cases[] = {
        {"", {2, 3, 1}},       {"kein Datum", {2, 3, 1}}, {"2018-08-01", {2, 3, 1}}, {"2018-8-1", {2, 3, 1}},
        {"2018-7-31", {3, 1}}, {"2019-07-31", {2, 3, 1}}, {"2019-8-1", {3, 1}},      {"2019-08-01 10:00:00", {3, 1}},
    };
    for (const Case &cs : cases) {
        const QStringList offer = TestOffer::build(tests, DateUtils::parseDate(QString::fromLatin1(cs.geb)));
        QList<int> numbers;
        for (const QString &entry : offer)
            numbers << TestOffer::testNumber(entry);
        EXPECT_EQ(numbers, cs.tests) << cs.geb;
    }
    EXPECT_EQ(TestOffer::enabledCount(tests), 3);
    // An entry is order + title, then the QChar(0xFF) separator and the test number; shownText
    // keeps only the title.
    const QString entry = QStringLiteral("001Fenster") + QChar(0xFF) + QStringLiteral("2");
    EXPECT_EQ(TestOffer::build(tests, QDate()).first(), entry);
    EXPECT_EQ(TestOffer::shownText(entry), QStringLiteral("Fenster"));
    resetRunContext();
}

TEST(TestChoice, OneOfferedTestIsStated)
{
    resetRunContext();
    TstartTest d;
    const IniFile tests = IniFile::fromBytes("[TEST3]\r\ntitle=T\xfcrkisch\r\n");
    // With a single offered test the dialog hides the combo box, names the test in the label and
    // makes Go the default button.
    d.setOffer({QStringLiteral("003Türkisch") + QChar(0xFF) + QStringLiteral("3")}, QStringLiteral("Max Adler"), tests);
    d.show();
    EXPECT_FALSE(d.cbb1->isVisible());
    EXPECT_EQ(d.Label1->text(), QStringLiteral("Der Türkisch wird nun für Max Adler gestartet."));
    EXPECT_EQ(TestOffer::testNumber(d.chosenEntry()), 3);
    EXPECT_TRUE(d.btnGo->isDefault());
}

} // namespace
