// Runs one test of a content folder for one child of a data folder in the real test window, so the
// engine can be watched without the administration. Not part of the program.

#include "engine/BalloonGame.h"
#include "engine/BalloonThresholds.h"
#include "engine/ContentSource.h"
#include "engine/EngineState.h"
#include "engine/IntroParts.h"
#include "engine/TestDefinition.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/Messages.h"
#include "foundation/PrivateTempDir.h"
#include "foundation/QtTranslations.h"
#include "foundation/QuietStart.h"
#include "foundation/RunContext.h"
#include "foundation/SqlLiterals.h"
#include "foundation/StrUtils.h"
#include "foundation/Tdmod.h"
#include "foundation/TozmZipFileSys.h"
#include "foundation/ui/MessageBoxSink.h"
#include "platform/AppException.h"
#include "platform/IniFile.h"
#include "platform/ProcessMemory.h"
#include "platform/web/ClipPlayers.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

// Marks the slot started as the administration does: a fresh start clears the slot's answers, a
// continued run goes on behind the last stored one.
void startSlot(Tdmod &d, const QString &id, int test, int slot, bool continueRun)
{
    // The run position starts at part 0, step 0; only a continued run on a begun slot overwrites
    // both below with the highest stored part and that part's highest step.
    RunContext &c = ctx();
    c.curPart = 0;
    c.resumeStep = 0;
    // A status of '1' means the slot is complete and refuses any start; only a continued run on
    // status '0' keeps the stored answers, and every other case deletes them below.
    const QString status = d.QueryStr(QStringLiteral("select status%1 from student where id=?").arg(slot), {id});
    if (status == QLatin1String("1"))
        throw AppException(
            QStringLiteral("Für diese Sprache existieren bei diesem Kind bereits komplette Ergebnisse."));
    if (continueRun && status == QLatin1String("0")) {
        const QString part =
            d.QueryStrTe(QStringLiteral("select max(subtest) from ergebnis where studentid=? and slot=?"), {id, slot});
        if (!part.isEmpty()) {
            c.curPart = part.toInt();
            c.resumeStep = d.QueryIntTe(
                QStringLiteral("select max(step) from ergebnis where studentid=? and slot=? and subtest=?"),
                {id, slot, c.curPart});
        }
    } else {
        d.ExecSQLTe(QStringLiteral("delete from ergebnis where studentid=? and slot=?"), {id, slot});
    }
    // Both branches end here: the slot gets today's date, status '0' and the test number, which is
    // what lets a later --continue find it as begun.
    d.ExecSQL(QStringLiteral("update student set date%1=?, status%1='0', test%1=? where id=?").arg(slot),
              {SqlDateText(QDate::currentDate()), test, id});
}

// Plays the child: whenever a question waits for its answer and a click can reach the pictures, clicks
// the next picture of the list (1-based), reporting each click on stdout. In the mouse training it
// clicks each balloon that has settled and the second practice picture; in the balloon game it leaves
// with Down after two balloons (navigation mode), and at the end of a navigation run the operator ends
// the run through the pause dialog. With a shots folder the window is saved at each new wait of a part.
class ScriptedChild
{
public:
    ScriptedChild(TtestEngine3 &window, QList<int> answers, QString shotsDir)
        : m_window(window), m_answers(std::move(answers)), m_shotsDir(std::move(shotsDir))
    {
        // The window is the connection's context, so the ticks stop when the window goes; every 30
        // ms the script acts at most once.
        QObject::connect(&m_timer, &QTimer::timeout, &window, [this] { tick(); });
        m_timer.start(30);
    }

private:
    void tick()
    {
        // Any modal dialog other than the test window is answered with F8, and that tick does
        // nothing else.
        if (QWidget *dialog = QApplication::activeModalWidget(); dialog && dialog != &m_window) {
            QTest::keyClick(dialog, Qt::Key_F8);
            return;
        }
        TestRun &run = m_window.run();
        const EngineState &st = run.state();
        const QString wait = run.currentWait();
        // A shot is attempted on every tick; saveShot keeps only the first one per part name and
        // wait.
        saveShot(wait);
        const bool canClick = !st.ClickLock && !st.MouseHidden;
        if (wait == QLatin1String(BalloonGame::BalloonWait)) {
            const BalloonGame &game = m_window.balloonGame();
            // A balloon is clicked only once it has stopped rising and has a visible height, and
            // never while clicks are locked.
            if (st.ClickLock || game.flight().rising() || game.visibleBalloon().height() <= 0)
                return;
            // The balloon count restarts whenever the part changes, so each balloon part is
            // counted on its own.
            if (ctx().curPart != m_gamePart) {
                m_gamePart = ctx().curPart;
                m_gameBalloons = 0;
            }
            // Only in a part named BALLONGAME the third balloon is not clicked: Down is sent
            // instead, and the count stays above 2, so every later balloon of that part also gets
            // Down.
            if (partName() == QLatin1String("BALLONGAME") && ++m_gameBalloons > 2) {
                QTest::keyClick(&m_window, Qt::Key_Down);
                return;
            }
            clickCentre(m_window.findChild<QWidget *>(QStringLiteral("imgBall")), QStringLiteral("balloon"));
        } else if (wait == QLatin1String(IntroParts::PracticeWait) && canClick) {
            clickCentre(m_window.findChild<QWidget *>(QStringLiteral("picture2")),
                        QStringLiteral("practice picture 2"));
        } else if (wait == QLatin1String(TestRun::EndOfTestWait) && !m_endPressed) {
            // The flag makes sure F5 is sent once per run, even though the end wait lasts over
            // many ticks.
            m_endPressed = true;
            // Queued: the pause dialog runs its own loop, in which this timer must tick again.
            QMetaObject::invokeMethod(
                &m_window, [this] { QTest::keyClick(&m_window, Qt::Key_F5); }, Qt::QueuedConnection);
        } else if (wait == QLatin1String(TestRun::AnswerWait) && canClick && st.answer == 0 && !m_answers.isEmpty()) {
            // The number is consumed even if the picture widget is missing, so a wrong number does
            // not shift the later answers.
            const int picture = m_answers.takeFirst();
            clickCentre(m_window.findChild<QWidget *>(QStringLiteral("picture%1").arg(picture)),
                        QStringLiteral("picture %1").arg(picture));
        }
    }

    QString partName() const
    {
        const TestRun &run = m_window.run();
        // The name is read from tests.ini for the test's section and the current part and
        // upper-cased, so the BALLONGAME comparison ignores case.
        return ReadPartName(run.testsIni(), run.settings().test.section, ctx().curPart).toUpper();
    }

    void clickCentre(QWidget *box, const QString &what)
    {
        // A missing widget, such as picture5 when the page has four pictures, is skipped without a
        // report line.
        if (!box)
            return;
        std::printf("click part %d step %d %s\n", ctx().curPart, ctx().curStep, qUtf8Printable(what));
        // Flushed at once so a reader of stdout sees each click while the window is still running.
        std::fflush(stdout);
        const QPointF local(box->width() / 2.0, box->height() / 2.0);
        const QPointF global = box->mapToGlobal(local);
        // Press and release go straight to the widget at its centre, with local and global
        // positions, the way a real left click arrives.
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &release);
    }

    void saveShot(const QString &wait)
    {
        // Without a shots folder, or while nothing waits, no shot is taken.
        if (m_shotsDir.isEmpty() || wait.isEmpty())
            return;
        // The name joins the part name, or 'end' when none is read, with the wait; a name seen
        // before is not saved again.
        const QString name =
            QStringLiteral("%1-%2").arg(partName().isEmpty() ? QStringLiteral("end") : partName(), wait);
        if (m_shots.contains(name))
            return;
        m_shots << name;
        QString file = name;
        // Spaces become hyphens and brackets are dropped; the shot count, padded to two digits,
        // leads the file name, so the third shot is 03-<name>.png.
        file.replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        m_window.grab().save(m_shotsDir +
                             QStringLiteral("/%1-%2.png").arg(m_shots.size(), 2, 10, QLatin1Char('0')).arg(file));
    }

    TtestEngine3 &m_window;
    QList<int> m_answers;
    QString m_shotsDir;
    QStringList m_shots;
    // The part whose balloons m_gameBalloons counts; a change of part resets the count.
    int m_gamePart = 0;
    int m_gameBalloons = 0;
    bool m_endPressed = false;
    // A member, so the ticks end when the scripted child is destroyed.
    QTimer m_timer;
};

// Releases the child's lock and removes the run's temp folder on every way out.
struct Cleanup
{
    // Set only once the database object exists, so an earlier failure removes the temp folder but
    // releases no lock.
    Tdmod *dmod = nullptr;
    ~Cleanup()
    {
        if (dmod)
            dmod->ReleaseLock();
        PrivateTempDir::removeRecursively(ctx().tempDir);
    }
};

void run(const QStringList &args, bool navigation, bool waitForCtrlZ, bool counter, bool continueRun, bool folders,
         const QList<int> &answers, const QString &shotsDir)
{
    RunContext &c = ctx();
    Cleanup cleanup;
    // The folders are made absolute and given a trailing separator, so file names are simply
    // appended below.
    c.progDir = AddBackslash(QDir(args[0]).absolutePath());
    c.dataDir = AddBackslash(QDir(args[1]).absolutePath());
    c.curTest = args[2];
    c.curStudentId = args[3];
    c.tempDir = PrivateTempDir::create();
    // Volume, counter and warning panel use fixed values here instead of settings read from disk.
    c.soundVolume = 50;
    c.counterVisible = counter;
    c.counterColor = QStringLiteral("e0e0e0");
    c.counterSize = QStringLiteral("50");
    c.warnPanelEnabled = true;
    c.warnPanelColor = QStringLiteral("00ffff");
    c.warnPanelHeight = QStringLiteral("17");
    // The balloon game's thresholds as a test start of the program reads them.
    try {
        // Any std::exception while reading, such as a missing or unreadable ini, switches to the
        // fallback thresholds so the run still starts.
        BalloonThresholds::read(IniFile(c.progDir + QStringLiteral("zunderfeld.ini")));
    } catch (const std::exception &) {
        BalloonThresholds::useFallback();
    }

    // The content archives of the program folder, or their plain folders as in developer mode.
    const TozmZipFileSys configFS(c.progDir + QStringLiteral("configdemob.lib"), folders);
    const TozmZipFileSys mediaFS(c.progDir + QStringLiteral("mediademob.lib"), folders);
    const ArchiveContentSource config(configFS);
    const ArchiveContentSource media(mediaFS);
    const IniFile tests = config.GetIni(QStringLiteral("tests.ini"));
    c.slotNames = ReadSlotNames(tests);
    const TestDefinition test = ReadTestDefinition(tests, c.curTest.toInt());
    // A test missing from tests.ini, or one whose language is not valid, stops the run before the
    // database is touched; the language number is the slot.
    if (!test.exists() || !test.hasValidLanguage())
        throw AppException(QStringLiteral("Der Test ") + c.curTest + QStringLiteral(" ist nicht lauffähig definiert."));
    c.curSlot = QString::number(test.language);

    Tdmod d;
    cleanup.dmod = &d;
    d.DB.setDatabase(c.dataDir + QStringLiteral("data.db"));
    // Exactly one student row with this id is required.
    if (d.QueryInt(QStringLiteral("select count(*) from student where id=?"), {c.curStudentId}) != 1)
        throw AppException(QStringLiteral("Das Kind ") + c.curStudentId + QStringLiteral(" gibt es nicht."));
    // A child locked by another station refuses the run; from here on the lock is released on
    // every way out.
    if (!d.AcquireLock(c.curStudentId))
        throw AppException(QStringLiteral("Dieser Datensatz ist zur Zeit wegen Bearbeitung oder eines Tests an einer "
                                          "anderen Station gesperrt."));
    d.OpenResultsDB(c.curStudentId, true, true, true);
    startSlot(d, c.curStudentId, test.number, test.language, continueRun);
    // Both connections are closed before the window opens; the engine gets the same Tdmod through
    // its services.
    d.DBTe.disconnect();
    d.DB.disconnect();

    EngineServices services;
    services.dmod = &d;
    services.config = &config;
    services.media = &media;
    services.makeClipPlayer = makeClipPlayerFactory();
    TtestEngine3 window(services);
    std::unique_ptr<ScriptedChild> child;
    // The scripted child exists only with answers or a shots folder; otherwise the operator plays
    // the test.
    if (!answers.isEmpty() || !shotsDir.isEmpty())
        child = std::make_unique<ScriptedChild>(window, answers, shotsDir);
    window.RunTest(false, waitForCtrlZ, navigation, counter);
    // After RunTest returns, the slot's status is read back and printed, so the console shows what
    // the run left in the database.
    const QString status =
        d.QueryStr(QStringLiteral("select status%1 from student where id=?").arg(test.language), {c.curStudentId});
    std::printf("Slot %d of child %s: status %s\n", test.language, qUtf8Printable(c.curStudentId),
                qUtf8Printable(status));
}

} // namespace

int main(int argc, char *argv[])
{
    KeepFreedMemory();
    QuietStart::prepare();
    prepareClipPlayers();
    QApplication app(argc, argv);
    InstallQtGermanTranslations(app);
    // The console keeps the driver's own report; the libraries' diagnostics go to the log.
    QuietStart::routeMessagesToLog();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs one test of a content folder in the test window."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("progdir"),
                                 QStringLiteral("program folder holding configdemob.lib and mediademob.lib"));
    parser.addPositionalArgument(QStringLiteral("datadir"), QStringLiteral("data folder holding data.db"));
    parser.addPositionalArgument(QStringLiteral("test"), QStringLiteral("number n of [TEST<n>] in tests.ini"));
    parser.addPositionalArgument(QStringLiteral("studentid"), QStringLiteral("id of the child in data.db"));
    const QCommandLineOption navigation(QStringLiteral("navigation"),
                                        QStringLiteral("arrow keys move; never completes"));
    const QCommandLineOption waitCtrlZ(QStringLiteral("wait-ctrlz"), QStringLiteral("keep the end panel until Ctrl+Z"));
    const QCommandLineOption counter(QStringLiteral("counter"), QStringLiteral("show the countdown"));
    const QCommandLineOption continueRun(QStringLiteral("continue"), QStringLiteral("continue an interrupted run"));
    const QCommandLineOption folders(QStringLiteral("folders"),
                                     QStringLiteral("read the plain content folders instead of the archives"));
    const QCommandLineOption answers(
        QStringLiteral("answers"), QStringLiteral("a scripted child clicks these pictures (1-based), one per question"),
        QStringLiteral("k,k,..."));
    const QCommandLineOption shots(QStringLiteral("shots"),
                                   QStringLiteral("save the window at each new wait of a part into this folder"),
                                   QStringLiteral("folder"));
    parser.addOptions({navigation, waitCtrlZ, counter, continueRun, folders, answers, shots});
    parser.process(app);
    // A wrong count of positional arguments prints the help and exits with code 2.
    if (parser.positionalArguments().size() != 4)
        parser.showHelp(2);
    QList<int> clicks;
    // Empty items are skipped and a non-number becomes 0, so '2,,x,3' gives the answers 2, 0, 3.
    for (const QString &k : parser.value(answers).split(QLatin1Char(','), Qt::SkipEmptyParts))
        clicks << k.toInt();
    // Messages go to message boxes for the whole run; the sink lives until main returns.
    MessageBoxSink messages;
    setMessageSink(&messages);
    try {
        run(parser.positionalArguments(), parser.isSet(navigation), parser.isSet(waitCtrlZ), parser.isSet(counter),
            parser.isSet(continueRun), parser.isSet(folders), clicks, parser.value(shots));
        return 0;
    } catch (const AppException &e) {
        // The error goes both to stderr for scripts and to a message box through ShowError.
        std::fprintf(stderr, "%s\n", qUtf8Printable(e.message()));
        ShowError(e.message());
        return 1;
    }
}
