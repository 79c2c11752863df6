// The demo test in real time: the run driver shows the real test window (offscreen) and plays the real
// sounds (SDL's dummy output keeps real time), a scripted child clicks. The process is killed in the
// middle of the run; the stored answers survive and a continued run goes on behind the last one.
#include "DemoContent.h"
#include "SevenZip.h"
#include "TestSupport.h"
#include "engine/EventLog.h"
#include "foundation/Secrets.h"
#include "platform/Cp1252.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct Row
{
    int part, step, answer, correct;
    bool operator==(const Row &) const = default;
};

void PrintTo(const Row &r, std::ostream *os)
{
    *os << "{part " << r.part << ", step " << r.step << ", answer " << r.answer << ", correct " << r.correct << "}";
}

struct Logged
{
    int part, step, event, distance;
    bool operator==(const Logged &) const = default;
};

void PrintTo(const Logged &e, std::ostream *os)
{
    *os << "{" << e.part << ", " << e.step << ", event " << e.event << "}";
}

struct Question
{
    int part, step, picture;
};

// The questions of the demo test in order and the picture the child clicks (all right answers; the
// right answer of part 2 step 5 jumps over step 6).
// The opening clip is part 1.
const QList<Question> kQuestions = {{2, 2, 1}, {2, 3, 1}, {2, 4, 3}, {2, 5, 2}, {3, 2, 2}, {3, 3, 1}};
const QList<Row> kAllRows = {{2, 1, -1, -1}, {2, 2, -1, -1}, {2, 3, 0, 0}, {2, 4, 2, 2},  {2, 5, 1, 1},
                             {3, 1, -1, -1}, {3, 2, 1, 1},   {3, 3, 0, 0}, {3, 4, -1, -1}};

class DemoFolder
{
public:
    // Quick speech: the runs take real time, and every wait of theirs follows the length of a sound.
    DemoFolder() { DemoContent::build(path(), Cp1252::encode(Secrets::archivePassword()), DemoContent::kQuickSpeech); }
    QString path() const { return m_dir.file(QStringLiteral("demo/")); }
    QString data() const { return path() + QStringLiteral("data/"); }

    // The stored rows of child 2 (read-only, while the driver may write).
    QList<Row> rows() const
    {
        return query<Row>(QStringLiteral("select subtest,step,answer,correct from ergebnis order by subtest,step"));
    }
    QList<Logged> log() const
    {
        return query<Logged>(QStringLiteral("select subtest,step,event,distance from log order by rowid"));
    }
    QString slotStatus() const;

private:
    template <typename T> QList<T> query(const QString &sql) const;

    ScratchDir m_dir;
};

template <typename T> QList<T> DemoFolder::query(const QString &sql) const
{
    QList<T> list;
    SqliteConnection db;
    db.setDatabase(data() + QStringLiteral("result2.db"));
    db.setMustExist(true);
    try {
        SqliteStatement q(db);
        q.setSql(sql);
        q.open();
        for (; !q.eof(); q.next())
            list << T{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()};
    } catch (const std::exception &) {
        // Not there yet, or the driver holds it for a moment.
    }
    return list;
}

QString DemoFolder::slotStatus() const
{
    SqliteConnection db;
    db.setDatabase(data() + QStringLiteral("data.db"));
    db.setMustExist(true);
    SqliteStatement q(db);
    q.setSql(QStringLiteral("select status1 from student where id=2"));
    q.open();
    return q.text(0);
}

QStringList driverArgs(const DemoFolder &demo, const QList<Question> &questions, bool continueRun)
{
    QStringList pictures;
    for (const Question &q : questions)
        pictures << QString::number(q.picture);
    QStringList args{demo.path(),
                     demo.data(),
                     QStringLiteral("1"),
                     QStringLiteral("2"),
                     QStringLiteral("--counter"),
                     QStringLiteral("--answers"),
                     pictures.join(QLatin1Char(','))};
    if (continueRun)
        args << QStringLiteral("--continue");
    return args;
}

// The driver runs offscreen, or on a display of its own under Xvfb.
void startDriver(QProcess &driver, const QStringList &args, bool onXvfb = false)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), onXvfb ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    // Clips run header-timed: no web engine in a test.
    env.insert(QStringLiteral("ZF_RUFFLE_DIR"), QStringLiteral("/nonexistent"));
    driver.setProcessEnvironment(env);
    driver.setProcessChannelMode(QProcess::MergedChannels);
    if (onXvfb) {
        // The X libraries keep memory to the end; leaks are checked in the offscreen runs.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        driver.setProcessEnvironment(env);
        driver.start(QStringLiteral("xvfb-run"),
                     QStringList{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1400x1050x24"),
                                 QStringLiteral(ZF_RUNDRIVER)} +
                         args);
    } else {
        driver.start(QStringLiteral(ZF_RUNDRIVER), args);
    }
    ASSERT_TRUE(driver.waitForStarted(kStartMs));
}

} // namespace

TEST(RealTimeRun, AKilledRunLosesNoAnswerAndAContinuedRunGoesOnBehindTheLastOne)
{
    const DemoFolder demo;

    QProcess first;
    startDriver(first, driverArgs(demo, kQuestions, false));
    // Killed once four steps are stored, in the middle of the first part.
    QElapsedTimer waited;
    waited.start();
    while (demo.rows().size() < 4 && first.state() == QProcess::Running && waited.elapsed() < 120000)
        QThread::msleep(20);
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAll().toStdString();
    first.kill();
    ASSERT_TRUE(first.waitForFinished(kStartMs));

    const QList<Row> stored = demo.rows();
    ASSERT_GE(stored.size(), 4);
    ASSERT_LT(stored.size(), kAllRows.size());
    EXPECT_EQ(stored, kAllRows.mid(0, stored.size())) << "every stored answer survives as it was written";
    EXPECT_EQ(demo.slotStatus(), QStringLiteral("0"));

    // The continued run presents only the questions behind the last stored step.
    const Row last = stored.last();
    QList<Question> remaining;
    for (const Question &q : kQuestions) {
        if (q.part > last.part || (q.part == last.part && q.step > last.step))
            remaining << q;
    }
    QProcess second;
    startDriver(second, driverArgs(demo, remaining, true));
    ASSERT_TRUE(second.waitForFinished(180000));
    const QString output = QString::fromLocal8Bit(second.readAll());
    EXPECT_EQ(second.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Slot 1 of child 2: status 1"))) << output.toStdString();
    EXPECT_EQ(output.count(QStringLiteral("click ")), remaining.size()) << output.toStdString();
    if (!remaining.isEmpty()) {
        EXPECT_TRUE(output.contains(
            QStringLiteral("click part %1 step %2 ").arg(remaining.first().part).arg(remaining.first().step)))
            << output.toStdString();
    }

    EXPECT_EQ(demo.rows(), kAllRows);
    EXPECT_EQ(demo.slotStatus(), QStringLiteral("1"));
    // The continued run starts with the step after the last stored one and ends the test once.
    const QList<Logged> log = demo.log();
    qsizetype resumed = -1;
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log[i].event == evTestResume)
            resumed = i;
    }
    ASSERT_GE(resumed, 0);
    ASSERT_LT(resumed + 1, log.size());
    const Row next = kAllRows[stored.size()];
    EXPECT_EQ(log[resumed + 1], (Logged{next.part, next.step, evQuestionAsked, 0}));
    EXPECT_EQ(log.count(Logged{3, 4, evTestEnd, 0}), 1);
    EXPECT_EQ(log.last(), (Logged{3, 4, evTestEnd, 0}));
}

// The second demo test in real time with real sound output: the child pops the settled balloons of the
// mouse training, clicks the practice pictures, pops two balloons of the game and leaves it with Down,
// answers the vocabulary part right and hears the farewell; the operator ends the navigation run through
// the pause dialog. The window is saved at each new wait of a part; the run has an X display of its own.
TEST(RealTimeRun, TheDemoIntroductionRunsWithItsBalloonsAndPractice)
{
    const DemoFolder demo;
    const ScratchDir shots;
    QProcess driver;
    startDriver(driver,
                {demo.path(), demo.data(), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("--navigation"),
                 QStringLiteral("--answers"), QStringLiteral("1,1,3,2"), QStringLiteral("--shots"), shots.path()},
                true);
    ASSERT_TRUE(driver.waitForFinished(240000));
    const QString output = QString::fromLocal8Bit(driver.readAll());
    EXPECT_EQ(driver.exitCode(), 0) << output.toStdString();
    EXPECT_GE(output.count(QStringLiteral(" balloon")), 3) << output.toStdString(); // training and game
    // The training ends by the thresholds of zunderfeld.ini ([ballons] minimum 4), as in the program.
    EXPECT_GE(output.count(QRegularExpression(QStringLiteral("click part 1 step \\d+ balloon"))), 4)
        << output.toStdString();
    EXPECT_GE(output.count(QStringLiteral("practice picture")), 1) << output.toStdString();

    QList<Row> vocabulary;
    for (const Row &r : kAllRows.mid(0, 5))
        vocabulary << Row{3, r.step, r.answer, r.correct};
    EXPECT_EQ(demo.rows(), vocabulary);
    EXPECT_EQ(demo.slotStatus(), QStringLiteral("0")) << "a navigation run never completes";

    const QStringList saved = QDir(shots.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    for (const char *shot :
         {"INTRO3-balloon-wait", "INTRO3-practice-wait", "BALLONGAME-balloon-wait", "WORTSCHATZ-answer-wait"}) {
        EXPECT_TRUE(
            std::any_of(saved.begin(), saved.end(), [&](const QString &f) { return f.contains(QLatin1String(shot)); }))
            << shot << " in " << saved.join(QLatin1Char(' ')).toStdString();
    }
    for (const QString &f : saved) {
        const QImage shot(shots.path() + f);
        EXPECT_FALSE(shot.isNull()) << f.toStdString();
    }
}

// The demo test in real time from content archives that 7-Zip packed with PPMd under the archive password,
// as a content author may pack them; the plain folders are moved away, so only the archives are read.
TEST(RealTimeRun, TheDemoTestRunsFromArchivesPackedWithPpmd)
{
    if (!SevenZip::available())
        GTEST_SKIP() << "7z is missing (scripts/install-deps.sh installs it)";
    const DemoFolder demo;
    for (const auto &[archive, file] : {std::pair{DemoContent::kConfigArchive, DemoContent::kConfigFile},
                                        std::pair{DemoContent::kMediaArchive, DemoContent::kMediaFile}}) {
        const QString folder = demo.path() + QString::fromLatin1(archive).chopped(4);
        const QString packed = demo.path() + QLatin1String(file);
        SevenZip::packPpmd(folder, packed, Cp1252::encode(Secrets::archivePassword()));
        EXPECT_FALSE(SevenZip::ppmdEntries(packed).isEmpty()) << file;
        ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".plain")));
    }
    EXPECT_TRUE(SevenZip::ppmdEntries(demo.path() + QLatin1String(DemoContent::kConfigFile))
                    .contains(QStringLiteral("VERSTEHEN.ini")));

    QProcess driver;
    startDriver(driver, driverArgs(demo, kQuestions, false));
    ASSERT_TRUE(driver.waitForFinished(180000));
    const QString output = QString::fromLocal8Bit(driver.readAll());
    EXPECT_EQ(driver.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Slot 1 of child 2: status 1"))) << output.toStdString();
    EXPECT_EQ(output.count(QStringLiteral("click ")), kQuestions.size()) << output.toStdString();
    EXPECT_EQ(demo.rows(), kAllRows);
    EXPECT_EQ(demo.slotStatus(), QStringLiteral("1"));
}
