/*
 * Drives the engine window against fakes. EngineHarness wires a data fixture, a fake clock, a
 * pointer, a keyboard lock, an audio player and content sources into a TtestEngine3 built on first
 * use, and ScriptedOperator supplies the child's input. On each clock pump, act() compares the
 * run's current wait, part and step with the first scripted step and performs it only when they
 * match, so steps happen strictly in order. runTest() fails the test when the run stalls or ends
 * with steps left. The query helpers read the results database back and disconnect afterwards.
 */
#include "EngineHarness.h"

#include "engine/TestDefinition.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"

#include <QTest>
#include <gtest/gtest.h>

ScriptedOperator &ScriptedOperator::at(const char *wait, int part, int step, std::function<void()> action,
                                       const QString &label)
{
    // A step starts with no ready check, so it runs as soon as wait, part and step match.
    m_steps << Step{QString::fromLatin1(wait), part, step, std::move(action), label, {}};
    return *this;
}

ScriptedOperator &ScriptedOperator::click(int part, int step, int picture)
{
    // The returned reference is not used here, because the ready check must be attached to the
    // step at() has just appended.
    at(
        TestRun::AnswerWait, part, step, [this, picture] { clickPicture(picture); },
        QStringLiteral("click picture %1").arg(picture));
    // A click while the lock holds or the pointer is away would be lost; a child clicks again later.
    m_steps.last().ready = [this] {
        const EngineState &st = m_window->run().state();
        return !st.ClickLock && !st.MouseHidden;
    };
    return *this;
}

ScriptedOperator &ScriptedOperator::key(int part, int step, int qtKey, Qt::KeyboardModifiers modifiers)
{
    return at(
        TestRun::AnswerWait, part, step, [this, qtKey, modifiers] { pressKey(qtKey, modifiers); },
        QStringLiteral("key %1").arg(qtKey));
}

ScriptedOperator &ScriptedOperator::keyAtEnd(int emptyPart, int qtKey)
{
    // Step -1 lets the key match at the end wait in that part, whatever the current step.
    return at(
        TestRun::EndOfTestWait, emptyPart, -1, [this, qtKey] { pressKey(qtKey); },
        QStringLiteral("key %1 at the end").arg(qtKey));
}

bool ScriptedOperator::act(TestRun &run)
{
    if (m_steps.isEmpty())
        return false;
    const Step &next = m_steps.first();
    // A negative step skips the step comparison; the wait and the part must still match.
    if (run.currentWait() != next.wait || ctx().curPart != next.part || (next.step >= 0 && ctx().curStep != next.step))
        return false;
    if (next.ready && !next.ready())
        return false;
    // The step leaves the list before its action runs, so a pump reached from inside the action
    // moves on to the next step instead of repeating this one.
    const Step step = m_steps.takeFirst();
    step.action();
    return true;
}

QStringList ScriptedOperator::remaining() const
{
    QStringList list;
    for (const Step &s : m_steps)
        list << QStringLiteral("%1 at part %2 step %3 (%4)").arg(s.label).arg(s.part).arg(s.step).arg(s.wait);
    return list;
}

void ScriptedOperator::pressKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window, static_cast<Qt::Key>(qtKey), modifiers);
}

void ScriptedOperator::clickPicture(int picture)
{
    // Pictures are found by the object name "picture<N>". A missing one fails the test without
    // clicking.
    auto *box = m_window->findChild<QWidget *>(QStringLiteral("picture%1").arg(picture));
    if (!box) {
        ADD_FAILURE() << "no picture " << picture << " in the row";
        return;
    }
    QTest::mouseClick(box, Qt::LeftButton);
}

bool EngineHarness::Messages::show(MessageKind kind, const QString &text)
{
    // A message of any other kind fails the check but is still recorded. Every question is
    // answered No.
    EXPECT_EQ(kind, MessageKind::Error) << text.toStdString();
    errors << text;
    if (onShow)
        onShow();
    return false;
}

EngineHarness::EngineHarness()
{
    // The previous sink is kept so the destructor can restore it.
    m_previousSink = setMessageSink(&messages);
    RunContext &c = ctx();
    studentId = data.addStudent(QStringLiteral("Mia"), QStringLiteral("Beispiel"));
    data.dmod().OpenResultsDB(studentId, false, true, true);
    // Both connections are closed again; the helpers below connect when they need to.
    data.dmod().DBTe.disconnect();
    data.dmod().DB.disconnect();
    c.curStudentId = studentId;
    c.tempDir = temp.path();
    c.soundVolume = 50;
    // A missing configuration entry reads as empty.
    config.setMissingRaises(false);
}

EngineHarness::~EngineHarness()
{
    // The window is destroyed before the sink is restored, so messages during its teardown still
    // reach the harness.
    m_window.reset();
    setMessageSink(m_previousSink);
}

void EngineHarness::setTests(const QString &text)
{
    config.addText(QStringLiteral("tests.ini"), text);
    ctx().slotNames = ReadSlotNames(IniFile::fromBytes(text.toUtf8()));
}

void EngineHarness::setPart(const QString &name, const QString &text)
{
    config.addText(name + QStringLiteral(".ini"), text);
}

void EngineHarness::useContent(const ContentSource &config, const ContentSource &media)
{
    m_config = &config;
    m_media = &media;
    // Only pointers are kept, so both sources must outlive the window that uses them.
    ctx().slotNames = ReadSlotNames(config.GetIni(QStringLiteral("tests.ini")));
}

void EngineHarness::prepareFresh(int test, int slot)
{
    prepareResume(test, slot, 0, 0);
}

void EngineHarness::prepareResume(int test, int slot, int part, int step)
{
    RunContext &c = ctx();
    c.curTest = QString::number(test);
    c.curSlot = QString::number(slot);
    c.curPart = part;
    c.resumeStep = step;
    Tdmod &d = data.dmod();
    d.DB.connect();
    // For example, slot 2 sets status2 to '0' and test2 to the test number for this student.
    d.ExecSQL(QStringLiteral("update student set status%1='0', test%1=? where id=?").arg(slot), {test, studentId});
    d.DB.disconnect();
}

TtestEngine3 &EngineHarness::window()
{
    // The services are captured when the window is built, so content must be set up before the
    // first call; a later useContent does not reach an existing window.
    if (!m_window) {
        EngineServices s;
        s.dmod = &data.dmod();
        s.config = m_config;
        s.media = m_media;
        s.clock = &clock;
        s.pointer = &pointer;
        s.keyboardLock = &keyboardLock;
        s.makePlayer = [this] {
            auto p = std::make_unique<FakeAudioPlayer>();
            // player points at the newest player; the engine owns it.
            player = p.get();
            return p;
        };
        // Advancing virtual time also advances the fake player, so its sounds end as the clock
        // moves.
        clock.setAdvanceHook([this](int ms) {
            if (player)
                player->advance(ms);
        });
        m_window = std::make_unique<TtestEngine3>(s);
        script.bind(m_window.get());
        // Each pump gives the script a chance to act. The stall probe describes where the run
        // stands, for the StalledRun report.
        clock.setPumpHook([this] { return script.act(m_window->run()); });
        clock.setStallProbe([this] { return m_window->run().where(); });
    }
    return *m_window;
}

TestRun &EngineHarness::run()
{
    return window().run();
}

bool EngineHarness::runTest(bool navigationMode, bool waitForCtrlZ, bool showCounter)
{
    try {
        window().RunTest(false, waitForCtrlZ, navigationMode, showCounter);
    } catch (const StalledRun &e) {
        ADD_FAILURE() << e.what() << "\nscript left: " << script.remaining().join(QStringLiteral("; ")).toStdString();
        return false;
    }
    // Steps left over mean the run never reached the state they wait for.
    if (!script.remaining().isEmpty()) {
        ADD_FAILURE() << "the run ended before the script: "
                      << script.remaining().join(QStringLiteral("; ")).toStdString();
        return false;
    }
    return true;
}

QList<EngineHarness::Row> EngineHarness::results()
{
    QList<Row> rows;
    SqliteConnection &db = data.dmod().DBTe;
    SqliteStatement q(db);
    // The fixed order gives comparisons a stable row order.
    q.setSql(QStringLiteral("select slot,subtest,step,answer,correct from ergebnis order by slot,subtest,step"));
    q.open();
    for (; !q.eof(); q.next())
        rows << Row{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt()};
    q.close();
    db.disconnect();
    return rows;
}

QList<EngineHarness::Event> EngineHarness::events(qint64 since)
{
    QList<Event> list;
    SqliteConnection &db = data.dmod().DBTe;
    SqliteStatement q(db);
    q.setSql(QStringLiteral("select subtest,step,event,distance from log where rowid>? order by rowid"));
    // Only rows after since are returned; passing a value from maxLogRowId() taken earlier gives
    // just the newer events.
    q.bindAll({since});
    q.open();
    for (; !q.eof(); q.next())
        list << Event{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()};
    q.close();
    db.disconnect();
    return list;
}

QStringList EngineHarness::timestamps()
{
    QStringList list;
    SqliteConnection &db = data.dmod().DBTe;
    SqliteStatement q(db);
    q.setSql(QStringLiteral("select ts from log order by rowid"));
    q.open();
    for (; !q.eof(); q.next())
        list << q.text(0);
    q.close();
    db.disconnect();
    return list;
}

QString EngineHarness::slotStatus(int slot)
{
    Tdmod &d = data.dmod();
    const QString status = d.QueryStr(QStringLiteral("select status%1 from student where id=?").arg(slot), {studentId});
    d.DB.disconnect();
    return status;
}

qint64 EngineHarness::maxLogRowId()
{
    Tdmod &d = data.dmod();
    // coalesce gives 0 for an empty log, so events(maxLogRowId()) then returns every event.
    const qint64 id = d.QueryStrTe(QStringLiteral("select coalesce(max(rowid),0) from log")).toLongLong();
    d.DBTe.disconnect();
    return id;
}

void EngineHarness::storeResult(int slot, int part, int step, int answer, int correct)
{
    Tdmod &d = data.dmod();
    d.DBTe.connect();
    d.ExecSQLTe(QStringLiteral("insert into ergebnis values(?,?,?,?,?,?)"),
                {studentId, slot, part, step, answer, correct});
    d.DBTe.disconnect();
}

void EngineHarness::storeEvent(int part, int step, int event)
{
    Tdmod &d = data.dmod();
    d.DBTe.connect();
    // The table is created if it is absent, so an event can be stored before the engine has
    // written any.
    d.ExecSQLTe(QStringLiteral("create table if not exists log (ts timestamp, subtest integer, step integer, event "
                               "integer, distance integer)"));
    // Every stored event gets the same fixed timestamp and a distance of 0.
    d.ExecSQLTe(QStringLiteral("insert into log values('2020-01-01 10:00:00.000',?,?,?,0)"), {part, step, event});
    d.DBTe.disconnect();
}

void PrintTo(const EngineHarness::Row &r, std::ostream *os)
{
    *os << "{slot " << r.slot << ", part " << r.part << ", step " << r.step << ", answer " << r.answer << ", correct "
        << r.correct << "}";
}

void PrintTo(const EngineHarness::Event &e, std::ostream *os)
{
    *os << "{" << e.part << ", " << e.step << ", event " << e.event << " " << TestEventName(e.event).toStdString();
    // The distance is printed only when it is nonzero.
    if (e.distance)
        *os << ", distance " << e.distance;
    *os << "}";
}
