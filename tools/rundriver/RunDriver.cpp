// Runs one test of a content folder for one child of a data folder in the real test window, so the
// engine can be watched without the administration. Not part of the program.

#include "engine/ContentSource.h"
#include "engine/EngineState.h"
#include "engine/TestDefinition.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/Messages.h"
#include "foundation/PrivateTempDir.h"
#include "foundation/RunContext.h"
#include "foundation/SqlLiterals.h"
#include "foundation/StrUtils.h"
#include "foundation/Tdmod.h"
#include "foundation/TozmZipFileSys.h"
#include "foundation/ui/MessageBoxSink.h"
#include "platform/AppException.h"
#include "platform/ProcessMemory.h"
#include "platform/web/ClipPlayers.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QMouseEvent>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

// Marks the slot started as the administration does: a fresh start clears the slot's answers, a
// continued run goes on behind the last stored one.
void startSlot(Tdmod &d, const QString &id, int test, int slot, bool continueRun)
{
    RunContext &c = ctx();
    c.curPart = 0;
    c.resumeStep = 0;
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
    d.ExecSQL(QStringLiteral("update student set date%1=?, status%1='0', test%1=? where id=?").arg(slot),
              {SqlDateText(QDate::currentDate()), test, id});
}

// Plays the child: whenever a question waits for its answer and a click can reach the pictures, clicks
// the next picture of the list (1-based), reporting each click on stdout.
class ScriptedChild
{
public:
    ScriptedChild(TtestEngine3 &window, QList<int> answers) : m_window(window), m_answers(std::move(answers))
    {
        QObject::connect(&m_timer, &QTimer::timeout, &window, [this] { tick(); });
        m_timer.start(30);
    }

private:
    void tick()
    {
        TestRun &run = m_window.run();
        const EngineState &st = run.state();
        if (m_answers.isEmpty() || run.currentWait() != QLatin1String(TestRun::AnswerWait) || st.ClickLock ||
            st.MouseHidden || st.answer != 0)
            return;
        const int picture = m_answers.takeFirst();
        QWidget *box = m_window.findChild<QWidget *>(QStringLiteral("picture%1").arg(picture));
        if (!box)
            return;
        std::printf("click part %d step %d picture %d\n", ctx().curPart, ctx().curStep, picture);
        std::fflush(stdout);
        const QPointF local(box->width() / 2.0, box->height() / 2.0);
        const QPointF global = box->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &release);
    }

    TtestEngine3 &m_window;
    QList<int> m_answers;
    QTimer m_timer;
};

// Releases the child's lock and removes the run's temp folder on every way out.
struct Cleanup
{
    Tdmod *dmod = nullptr;
    ~Cleanup()
    {
        if (dmod)
            dmod->ReleaseLock();
        PrivateTempDir::removeRecursively(ctx().tempDir);
    }
};

void run(const QStringList &args, bool navigation, bool waitForCtrlZ, bool counter, bool continueRun, bool folders,
         const QList<int> &answers)
{
    RunContext &c = ctx();
    Cleanup cleanup;
    c.progDir = AddBackslash(QDir(args[0]).absolutePath());
    c.dataDir = AddBackslash(QDir(args[1]).absolutePath());
    c.curTest = args[2];
    c.curStudentId = args[3];
    c.tempDir = PrivateTempDir::create();
    c.soundVolume = 50;
    c.counterVisible = counter;
    c.counterColor = QStringLiteral("e0e0e0");
    c.counterSize = QStringLiteral("50");
    c.warnPanelEnabled = true;
    c.warnPanelColor = QStringLiteral("00ffff");
    c.warnPanelHeight = QStringLiteral("17");

    // The content archives of the program folder, or their plain folders as in developer mode.
    const TozmZipFileSys configFS(c.progDir + QStringLiteral("configdemob.lib"), folders);
    const TozmZipFileSys mediaFS(c.progDir + QStringLiteral("mediademob.lib"), folders);
    const ArchiveContentSource config(configFS);
    const ArchiveContentSource media(mediaFS);
    const IniFile tests = config.GetIni(QStringLiteral("tests.ini"));
    c.slotNames = ReadSlotNames(tests);
    const TestDefinition test = ReadTestDefinition(tests, c.curTest.toInt());
    if (!test.exists() || !test.hasValidLanguage())
        throw AppException(QStringLiteral("Der Test ") + c.curTest + QStringLiteral(" ist nicht lauffähig definiert."));
    c.curSlot = QString::number(test.language);

    Tdmod d;
    cleanup.dmod = &d;
    d.DB.setDatabase(c.dataDir + QStringLiteral("data.db"));
    if (d.QueryInt(QStringLiteral("select count(*) from student where id=?"), {c.curStudentId}) != 1)
        throw AppException(QStringLiteral("Das Kind ") + c.curStudentId + QStringLiteral(" gibt es nicht."));
    if (!d.AcquireLock(c.curStudentId))
        throw AppException(QStringLiteral("Dieser Datensatz ist zur Zeit wegen Bearbeitung oder eines Tests an einer "
                                          "anderen Station gesperrt."));
    d.OpenResultsDB(c.curStudentId, true, true, true);
    startSlot(d, c.curStudentId, test.number, test.language, continueRun);
    d.DBTe.disconnect();
    d.DB.disconnect();

    EngineServices services;
    services.dmod = &d;
    services.config = &config;
    services.media = &media;
    services.makeClipPlayer = makeClipPlayerFactory();
    TtestEngine3 window(services);
    std::unique_ptr<ScriptedChild> child;
    if (!answers.isEmpty())
        child = std::make_unique<ScriptedChild>(window, answers);
    window.RunTest(false, waitForCtrlZ, navigation, counter);
    const QString status =
        d.QueryStr(QStringLiteral("select status%1 from student where id=?").arg(test.language), {c.curStudentId});
    std::printf("Slot %d of child %s: status %s\n", test.language, qUtf8Printable(c.curStudentId),
                qUtf8Printable(status));
}

} // namespace

int main(int argc, char *argv[])
{
    KeepFreedMemory();
    prepareClipPlayers();
    QApplication app(argc, argv);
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
    parser.addOptions({navigation, waitCtrlZ, counter, continueRun, folders, answers});
    parser.process(app);
    if (parser.positionalArguments().size() != 4)
        parser.showHelp(2);
    QList<int> clicks;
    for (const QString &k : parser.value(answers).split(QLatin1Char(','), Qt::SkipEmptyParts))
        clicks << k.toInt();
    MessageBoxSink messages;
    setMessageSink(&messages);
    try {
        run(parser.positionalArguments(), parser.isSet(navigation), parser.isSet(waitCtrlZ), parser.isSet(counter),
            parser.isSet(continueRun), parser.isSet(folders), clicks);
        return 0;
    } catch (const AppException &e) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(e.message()));
        ShowError(e.message());
        return 1;
    }
}
