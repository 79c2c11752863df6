// The start-up sequence of the main window, in its order.
#include "AdminPage.h"
#include "ChildrenList.h"
#include "InfoPage.h"
#include "OptionsPage.h"
#include "TmainForm.h"
#include "admin/SchemaUpgrade.h"
#include "foundation/Messages.h"
#include "foundation/PrivateTempDir.h"
#include "foundation/RunContext.h"
#include "foundation/TLocSettings.h"
#include "foundation/Tdmod.h"
#include "foundation/TozmZipFileSys.h"
#include "foundation/ui/ExceptionHandler.h"
#include "foundation/ui/StyleNavHeaders.h"
#include "platform/rtf/RtfReader.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>

namespace {

const QString kStartupFailed = QStringLiteral("Beim Programmstart ist folgender Fehler aufgetreten: ");

// Runs the event loop the given number of times, so the window just shown can paint.
void processEvents(int times)
{
    for (int i = 0; i < times; ++i)
        QApplication::processEvents();
}

int screenDpiScale(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const int dpi = screen ? qRound(screen->logicalDotsPerInch()) : 96;
    // Percent of 96 dpi, rounded down: 120 dpi gives 125, 144 gives 150, 100 gives 104; without
    // any screen the scale is 100.
    return dpi * 100 / 96;
}

} // namespace

TmainForm::StartupResult TmainForm::FormCreate(const QString &progDir)
{
    m_starting = true;
    // Resets the flag on every return and on an exception alike.
    const auto finished = qScopeGuard([this] { m_starting = false; });
    try {
        // An empty program folder means the folder of the executable.
        m_startup.prepare(progDir.isEmpty() ? QApplication::applicationDirPath() : progDir, screenDpiScale(this));
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        // Shown and painted before the slow steps, so the operator sees the window while they run.
        show();
        processEvents(10);
        StyleNavHeaders(this);
        m_startup.readProgramConfig();
        m_startup.openArchives();
        options()->setConfigFS(m_startup.configFS());
        m_startup.resetTestVariants();
        // Each message of writing the tests is shown on its own; none of them stops the start.
        for (const QString &message : m_startup.writeTests())
            ShowError(message);
        m_startup.openMainDatabase();
        m_locSettings = std::make_unique<TLocSettings>();
        LoadSettings(*m_locSettings);
        // The run context holds only the address; the form owns the settings and keeps them for as
        // long as it lives.
        ctx().locSettings = m_locSettings.get();

        SchemaUpgrade::run(m_dmod);
        const SchemaUpgrade::MigrationHooks migration{[this](bool on) { showStartupProgress(on); },
                                                      [] { QApplication::processEvents(); }};
        // Another station holding the migration lock ends the start with a notice instead of an
        // error.
        if (SchemaUpgrade::ResultsMigration(m_dmod, migration) == SchemaUpgrade::MigrationResult::LockedElsewhere) {
            ShowInfo(QStringLiteral("Eine andere Station führt aktuell einen Datenbankupdate durch, "
                                    "bitte starten Sie das Programm in ein paar Minuten erneut."));
            return StartupResult::Terminated;
        }
        m_startup.readSlotNames();

        m_ts3->btnPW->show();
        // A password hook that returns false ends the start; without any hook there is no prompt.
        if (m_hooks.passwordPrompt && !m_hooks.passwordPrompt())
            return StartupResult::Terminated;
        m_pgc1->setCurrentIndex(0);
        options()->LoadTestList();
        m_dmod.WriteLog(QStringLiteral("Start"));

        m_children->setupColumns();
        // Ascending by key 0, matching the sort column and arrow that setupColumns set.
        m_children->LoadStudentList(false, 0);
        // When the current child is not listed, the first row is chosen, and lvClick then makes it
        // the current child.
        if (m_children->model()->rowCount() > 0 && m_children->selectedCount() == 0)
            m_children->selectRow(0);
        m_children->lvClick();
        actListExecute();
        m_ts4->lblProgname->setText(QStringLiteral("Ruvo-Zunderfeld ") + ctx().progVersion);
        loadLicense();
        // Start-up leaves the database disconnected.
        m_dmod.DB.disconnect();
    } catch (...) {
        // Through the exception report, which also goes to the exception log: a start that failed can be
        // traced afterwards, when the program has ended.
        AppExceptionHandler(std::current_exception(), kStartupFailed);
        // Ends the start; the flags set below stay unset and the idle timer does not run.
        return StartupResult::Failed;
    }
    // Reached only after every step succeeded; only then does the idle handling start.
    m_started = true;
    appEventsIdle();
    m_idle->start();
    return StartupResult::Started;
}

void TmainForm::loadLicense()
{
    // Reads the RTF text from the configuration archive straight into the license view.
    RtfReader::read(m_startup.configFS()->GetStream(QStringLiteral("lizenz.rtf")), *m_ts4->redtlicense->document());
}

// Undoes the start: stops the idle handling, lifts one override cursor if a wait cursor was left,
// hides the window and removes the temporary folder of the run context.
void TmainForm::discard()
{
    m_started = false;
    m_idle->stop();
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    hide();
    PrivateTempDir::removeRecursively(ctx().tempDir);
}
