/*
 * Starts, continues and reviews a child's test from the children page. A run reads the playback
 * settings and takes the child's record lock, then opens the result database and builds the offer
 * from tests.ini and the birth date. If an interrupted run exists it is continued; otherwise the
 * administrator picks a fresh test. The slot is then marked started and the test window runs.
 * Scope guards close both databases and release the lock on every exit after the lock was taken,
 * exceptions included. The run context from ctx() carries curTest, curSlot, curPart and
 * resumeStep, which are set here before the test window is created.
 */
#include "RunTestAction.h"

#include "ChildAccess.h"
#include "ChildrenList.h"
#include "OptionsPage.h"
#include "TmainForm.h"
#include "TstartTest.h"
#include "admin/ProgramConfig.h"
#include "admin/TestOffer.h"
#include "engine/BalloonThresholds.h"
#include "engine/ContentSource.h"
#include "engine/RunSetup.h"
#include "engine/TestDefinition.h"
#include "foundation/DateUtils.h"
#include "foundation/Messages.h"
#include "foundation/RunContext.h"
#include "foundation/SqlLiterals.h"
#include "foundation/Tdmod.h"
#include "foundation/TozmZipFileSys.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QScopeGuard>
#include <QScreen>

namespace {

// Section of the program ini that holds the playback settings read in readStartSettings.
const QString kConfig = QStringLiteral("config");

QString number(int n)
{
    return QString::number(n);
}

// What the administrator reads when an error stopped a run: that it can be continued, then the error.
QString runStoppedMessage(const QString &error)
{
    return QStringLiteral("Der Test wurde wegen eines Fehlers abgebrochen. Die bisherigen Antworten sind gespeichert; "
                          "der Test kann später fortgesetzt werden.\r\n\r\n") +
           error;
}

} // namespace

RunTestAction::RunTestAction(Tdmod &dmod, TmainForm &form, TestWindowFactory testWindows)
    : QObject(&form), m_dmod(dmod), m_form(form), m_testWindows(std::move(testWindows))
{
}

RunTestAction::~RunTestAction() = default;

// When no configuration archive is open, a default-constructed IniFile is returned instead of
// reading tests.ini.
IniFile RunTestAction::testsIni() const
{
    return ctx().configFS ? ctx().configFS->GetIni(QStringLiteral("tests.ini")) : IniFile();
}

void RunTestAction::closeDatabases()
{
    m_dmod.DB.disconnect();
    m_dmod.DBTe.disconnect();
}

// The volume is set to 50 before the try, so a file that cannot be opened still leaves 50.
TestWindowSettings RunTestAction::readStartSettings()
{
    RunContext &c = ctx();
    c.soundVolume = 50;
    TestWindowSettings s;
    try {
        const IniFile ini(ProgramConfig::fileName());
        // The volume is clamped into 0..100: a stored 130 gives 100 and -5 gives 0. The default of
        // 50 applies when the key is absent.
        c.soundVolume = qBound(0, ini.readInteger(kConfig, QStringLiteral("globvol"), 50), 100);
        m_form.options()->setVolumeByCode(c.soundVolume);
        // Only the exact text "1" switches intro or outro on; any other stored value, such as
        // "yes", switches it off.
        s.showIntro = ini.readString(kConfig, QStringLiteral("showintro"), QStringLiteral("1")) == QLatin1String("1");
        s.showOuttro = ini.readString(kConfig, QStringLiteral("showouttro"), QStringLiteral("1")) == QLatin1String("1");
        s.frameRate = ini.readInteger(kConfig, QStringLiteral("framerate"), 1);
        BalloonThresholds::read(ini);
    } catch (...) {
        // Any failure resets all window settings, the volume and the balloon thresholds to
        // defaults, so values from a half-read file are not mixed with defaults.
        s = TestWindowSettings();
        c.soundVolume = 50;
        BalloonThresholds::useFallback();
    }
    return s;
}

void RunTestAction::actRunTestExecute()
{
    // Without a selected row there is no current child to run, so the action does nothing.
    if (m_form.lv()->selectedCount() == 0)
        return;
    RunContext &c = ctx();
    const TestWindowSettings settings = readStartSettings();
    const QString id = c.curStudentId;
    // When the lock cannot be taken, the return comes before the guard exists, so no lock is
    // released that was never held.
    if (!ChildAccess::acquire(m_form, m_dmod, id))
        return;
    // From here each return, and any exception, closes both databases and releases the lock.
    const auto release = qScopeGuard([this] {
        closeDatabases();
        m_dmod.ReleaseLock();
    });
    m_dmod.OpenResultsDB(id, true, true, true);
    m_dmod.DB.connect();

    const IniFile tests = testsIni();
    // Birth dates are stored with and without leading zeros; one that is no date applies no window.
    const QDate birth =
        DateUtils::parseDate(m_dmod.QueryStr(QStringLiteral("select geb from student where id=?"), {id}));
    const QStringList offer = TestOffer::build(tests, birth);
    // An empty offer ends the action here; the guard still unlocks and disconnects.
    if (offer.isEmpty()) {
        ShowError(
            QStringLiteral("Für dieses Kind ist kein aktiver Test verfügbar. Bitte prüfen Sie Ihre Konfiguration!"));
        return;
    }
    // An interrupted run takes precedence: the administrator is only asked whether to continue it
    // and never sees the test choice.
    if (const std::optional<TestOffer::InterruptedRun> run = TestOffer::FindInterruptedRun(m_dmod, id, offer)) {
        if (!continueRun(*run, tests, id))
            return;
    } else if (!startFresh(offer, tests, id)) {
        return;
    }
    // Both databases are closed before runWindow, which then works with its own connection state.
    closeDatabases();
    runWindow(settings, id);
}

bool RunTestAction::continueRun(const TestOffer::InterruptedRun &run, const IniFile &tests, const QString &id)
{
    RunContext &c = ctx();
    // curTest and curSlot are set before contentRunnable, because that check reads the chosen test
    // from the run context.
    c.curTest = number(run.test);
    c.curSlot = number(run.slot);
    const QString title = tests.readString(TestSection(run.test), QStringLiteral("title"));
    if (!contentRunnable())
        return false;
    if (!AskYesNo(QStringLiteral("Der unterbrochene ") + title + QStringLiteral(" wird fortgesetzt. OK?")))
        return false;
    const QString where = number(run.slot) + QLatin1Char('/') + number(run.test) + QStringLiteral(" für ID ") + id;
    // The resume point is the highest subtest stored for the slot, and the highest step within it.
    // For example, rows for subtest 1 and subtest 2 with steps 1..7 give 2/7. With no rows the
    // query yields an empty text and the point stays 0/0.
    try {
        const QString part = m_dmod.QueryStrTe(
            QStringLiteral("select max(subtest) from ergebnis where studentid=? and slot=?"), {id, run.slot});
        c.curPart = 0;
        c.resumeStep = 0;
        if (!part.isEmpty()) {
            c.curPart = part.toInt();
            c.resumeStep = m_dmod.QueryIntTe(
                QStringLiteral("select max(step) from ergebnis where studentid=? and slot=? and subtest=?"),
                {id, run.slot, c.curPart});
        }
        m_dmod.WriteLog(QStringLiteral("Testfortsetzung ") + where + QStringLiteral(" bei ") + number(c.curPart) +
                        QLatin1Char('/') + number(c.resumeStep));
    } catch (...) {
        // If a query fails, the run resumes from the start at 0/0, and the log line is marked ERR
        // so the fallback can be seen.
        c.curPart = 0;
        c.resumeStep = 0;
        m_dmod.WriteLog(QStringLiteral("Testfortsetzung ERR") + where + QStringLiteral(" bei 0/0"));
    }
    // The stored answers stay; the test window goes on behind the last one.
    markSlotStarted(id, run.slot, run.test);
    return true;
}

bool RunTestAction::startFresh(const QStringList &offer, const IniFile &tests, const QString &id)
{
    RunContext &c = ctx();
    // A fresh run always begins at part 0, step 0.
    c.curPart = 0;
    c.resumeStep = 0;
    QString entry;
    {
        // The dialog lives in its own block, so it is destroyed before any database work follows.
        TstartTest dialog(&m_form);
        dialog.setOffer(offer, c.curStudentName, tests);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        entry = dialog.chosenEntry();
    }
    const TestDefinition test = ReadTestDefinition(tests, TestOffer::testNumber(entry));
    // A test whose slot is no named slot 1..5 is refused before anything is written.
    if (!test.hasValidLanguage() || c.slotNames[static_cast<size_t>(test.language)].isEmpty()) {
        ShowError(QStringLiteral("Der Test \"%1\" hat keine gültige Sprache: language muss ein benannter Slot von 1 "
                                 "bis 5 sein.")
                      .arg(test.title));
        return false;
    }
    const int slot = test.language;
    c.curTest = number(test.number);
    c.curSlot = number(slot);
    const QString status = m_dmod.QueryStr(QStringLiteral("select status%1 from student where id=?").arg(slot), {id});
    // Only a status of exactly "1" counts as complete; "0", an empty value or anything else lets
    // the fresh start go ahead.
    if (status == QLatin1String("1")) {
        ShowInfo(QStringLiteral("Für diese Sprache existieren bei diesem Kind bereits komplette Ergebnisse."));
        return false;
    }
    // The slot's answers go only once the test is known to run.
    if (!contentRunnable())
        return false;
    // The stored answers of this slot are cleared, so the new run does not mix with an earlier
    // one.
    m_dmod.ExecSQLTe(QStringLiteral("delete from ergebnis where studentid=? and slot=?"), {id, slot});
    markSlotStarted(id, slot, test.number);
    m_dmod.WriteLog(QStringLiteral("Teststart neu ") + number(slot) + QLatin1Char('/') + number(test.number) +
                    QStringLiteral(" für ID ") + id);
    return true;
}

bool RunTestAction::contentRunnable()
{
    // Without an archive there is nothing to check, and the run is allowed here.
    if (!ctx().configFS)
        return true; // nothing to read here; the test window checks again
    try {
        // Only TestRefused is turned into a message and false; any other exception passes to the
        // caller, whose guard still unlocks.
        CheckRunContent(ArchiveContentSource(*ctx().configFS));
    } catch (const TestRefused &e) {
        ShowError(e.message());
        return false;
    }
    return true;
}

// The slot number is written into the column names date, status and test. Callers pass only 1..5,
// from a valid test language or a found interrupted run.
void RunTestAction::markSlotStarted(const QString &id, int slot, int test)
{
    m_dmod.DB.connect();
    // The date is set to today, the status to '0' (started, not complete) and the test number is
    // stored, whether the run is fresh or continued.
    m_dmod.ExecSQL(QStringLiteral("update student set date%1=?,status%1='0',test%1=? where id=?").arg(slot),
                   {SqlDateText(QDate::currentDate()), test, id});
}

void RunTestAction::runWindow(const TestWindowSettings &settings, const QString &id)
{
    const RunContext &c = ctx();
    // Back and forward navigation is given when the child's demok field is exactly "J", or in
    // developer mode.
    const bool navigation =
        m_dmod.QueryStr(QStringLiteral("select demok from student where id=?"), {id}) == QLatin1String("J") ||
        c.devMode;
    m_dmod.DB.disconnect();
    std::unique_ptr<TestWindow> window = m_testWindows(settings, &m_form);
    QString stopped;
    {
        // The guard restores the cursor when RunTest returns or throws, before any error is shown.
        const auto cursor = qScopeGuard([this] { restoreCursor(); });
        try {
            window->RunTest(false, m_form.options()->cbWait()->isChecked(), navigation, c.counterVisible);
        } catch (const TestRefused &e) {
            // A refusal is shown with its own text. Other standard exceptions get the note that
            // the answers are kept and the test can be continued. Exceptions of any other type
            // propagate, after the cursor guard and the window's destruction.
            stopped = e.message();
        } catch (const std::exception &e) {
            // The slot stays started with the answers stored so far: the list shows it, and the next
            // start offers to continue it.
            stopped = runStoppedMessage(QString::fromUtf8(e.what()));
        }
    }
    // The databases are closed and the window destroyed before the list reloads. The list then
    // shows the slot as started, even after an error, and the error comes last.
    closeDatabases();
    window.reset();
    m_form.lv()->reload();
    if (!stopped.isEmpty())
        ShowError(stopped);
}

void RunTestAction::restoreCursor()
{
    // The pass runs twice. In each pass, blank override cursors are popped from the top until a
    // non-blank one or none is left. For example, a stack of wait, blank, blank loses both blanks
    // and keeps wait. Events are processed around moving the pointer to the centre of the primary
    // screen.
    for (int i = 0; i < 2; ++i) {
        // A pointer the run left hidden becomes visible again.
        while (const QCursor *cursor = QGuiApplication::overrideCursor()) {
            if (cursor->shape() != Qt::BlankCursor)
                break;
            QGuiApplication::restoreOverrideCursor();
        }
        QApplication::processEvents();
        if (QScreen *screen = QGuiApplication::primaryScreen())
            QCursor::setPos(screen, screen->geometry().center());
        QApplication::processEvents();
    }
}

void RunTestAction::actReplayExecute(int slot)
{
    RunContext &c = ctx();
    // Review falls back to a volume of 25, not the 50 used for a run. If reading the ini fails,
    // the exception is swallowed and 25 stays.
    c.soundVolume = 25;
    try {
        c.soundVolume = ProgramConfig::globalVolume(IniFile(ProgramConfig::fileName()));
        m_form.options()->setVolumeByCode(c.soundVolume);
    } catch (...) {
    }
    const QString id = c.curStudentId;
    // A slot outside 1..5 returns before any lock is taken.
    if (slot < 1 || slot > 5 || !ChildAccess::acquire(m_form, m_dmod, id))
        return;
    const auto release = qScopeGuard([this] {
        closeDatabases();
        m_dmod.ReleaseLock();
    });
    m_dmod.OpenResultsDB(id, true, true, true);
    // Review needs at least one enabled test, but not an offer for this child's age.
    if (TestOffer::enabledCount(testsIni()) == 0) {
        ShowError(QStringLiteral(
            "Alle Tests sind deaktiviert, es kann kein Test gestartet werden. Bitte prüfen Sie Ihre Konfiguration!"));
        return;
    }
    c.curSlot = number(slot);
    // The test of the slot is read from the child's row, exactly as stored; part and step are
    // reset so the review starts at the beginning.
    c.curTest = m_dmod.QueryStr(QStringLiteral("select test%1 from student where id=?").arg(slot), {id});
    c.curPart = 0;
    c.resumeStep = 0;
    // The review window uses default settings. Being declared after the release guard, it is
    // destroyed first, before the databases close and the lock is released.
    std::unique_ptr<TestWindow> window = m_testWindows(TestWindowSettings(), &m_form);
    window->ReviewAnswers();
}
