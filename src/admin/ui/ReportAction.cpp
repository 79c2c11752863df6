/*
 * Runs the report action of the main window: checks the current child, lets the user pick one of
 * up to five test slots with results, fills the report template with texts for that slot and shows
 * the preview. Two scope guards make sure the hourglass cursor is restored once and both database
 * connections are closed on every exit. Errors from building the report are shown as a message;
 * anything escaping CreateReport goes to the application's exception handler.
 */
#include "ReportAction.h"

#include "ChildAccess.h"
#include "TchooseReport.h"
#include "TmainForm.h"
#include "TrtfPreview.h"
#include "admin/ExchangeFileDialog.h"
#include "admin/ReportContent.h"
#include "engine/TestDefinition.h"
#include "foundation/Messages.h"
#include "foundation/RunContext.h"
#include "foundation/StrUtils.h"
#include "foundation/Tdmod.h"
#include "foundation/TozmZipFileSys.h"
#include "foundation/ui/ExceptionHandler.h"
#include "platform/AppException.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>

namespace {

// The hourglass from construction until restore() or the end of the scope.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
    // restore() may be called early; the flag makes the destructor skip a second
    // restoreOverrideCursor, which would pop an override cursor set by other code.
    void restore()
    {
        if (m_active)
            QApplication::restoreOverrideCursor();
        m_active = false;
    }

private:
    bool m_active = true;
};

// Closes the two connections the report uses on every way out.
class Disconnect
{
public:
    explicit Disconnect(Tdmod &dmod) : m_dmod(dmod) {}
    ~Disconnect()
    {
        m_dmod.DBTe.disconnect();
        m_dmod.DB.disconnect();
    }
    Disconnect(const Disconnect &) = delete;
    Disconnect &operator=(const Disconnect &) = delete;

private:
    Tdmod &m_dmod;
};

const QChar kKey(255);

} // namespace

// With no prompts given, the default ReportPrompts is used.
ReportAction::ReportAction(Tdmod &dmod, TmainForm &mainForm, std::unique_ptr<ReportPrompts> prompts)
    : QObject(&mainForm), m_dmod(dmod), m_mainForm(mainForm),
      m_prompts(prompts ? std::move(prompts) : std::make_unique<ReportPrompts>())
{
    connect(mainForm.action(QStringLiteral("actReport")), &QAction::triggered, this, &ReportAction::actReportExecute);
}

ReportAction::~ReportAction() = default;

void ReportAction::actReportExecute()
{
    try {
        CreateReport();
    } catch (...) {
        // What the report does not handle itself (a missing result database, a broken tests.ini) goes
        // to the exception report.
        AppExceptionHandler(std::current_exception());
    }
}

void ReportAction::CreateReport()
{
    const QString id = ctx().curStudentId;
    // The report takes no record lock.
    if (!m_mainForm.CheckStudentExists(id)) {
        ChildAccess::reloadList(m_mainForm);
        return;
    }
    if (!ChildAccess::isListedChild(m_mainForm, m_dmod, id))
        return;
    if (!ctx().configFS)
        throw FileError(QStringLiteral("Kein Konfigurationsarchiv geöffnet."));
    const IniFile tests = ctx().configFS->GetIni(QStringLiteral("tests.ini"));
    // Created before DB.connect so the connection is closed on every later return or throw.
    const Disconnect disconnect(m_dmod);
    m_dmod.DB.connect();

    ReportRequest request;
    request.studentId = id;
    {
        TchooseReport dialog(&m_mainForm);
        for (int n = 1; n <= 5; ++n) {
            // The same %1 fills both columns, e.g. date3 and status3 for n = 3; a slot counts only
            // with a date and a status.
            const QString date = m_dmod.QueryStr(
                QStringLiteral("select date%1 from student where id=? and status%1 is not null").arg(n), {id});
            if (!date.isEmpty())
                dialog.addEntry(ReadSlotLongName(tests, n) + kKey + QString::number(n));
        }
        if (dialog.entries().isEmpty()) {
            ShowInfo(QStringLiteral(
                "Leider liegen noch keine Testergebnisse vor, für die ein Bericht erstellt werden kann."));
            return;
        }
        dialog.cbb1->setCurrentIndex(0);
        // With a single slot no choice is asked; its entry at index 0 is used.
        if (dialog.entries().size() > 1 && !m_prompts->chooseSlot(dialog))
            return;
        request.slot = StrAfter(dialog.selectedEntry(), kKey).toInt();
    }
    // The slot number comes from the list above: 1 to 5.
    request.test = m_dmod.QueryStr(QStringLiteral("select test%1 from student where id=?").arg(request.slot), {id});
    request.dateText = m_dmod.QueryStr(QStringLiteral("select date%1 from student where id=?").arg(request.slot), {id});

    WaitCursor wait;
    // An exception here leaves through actReportExecute; the wait cursor is restored by its
    // destructor.
    m_dmod.OpenResultsDB(id, false, false, true);
    try {
        TrtfPreview preview(&m_mainForm);
        preview.setGeometry(m_mainForm.geometry());
        preview.setWindowTitle(QStringLiteral("Ruvo-Zunderfeld ") + preview.windowTitle());
        preview.LoadTemplate(QStringLiteral("berichttemplate.rtf"));
        for (const ReportReplacement &r : BuildReportTexts(m_dmod, tests, request))
            preview.ReplacePlaceholder(r.placeholder, r.text);
        // The cursor is restored before any notice or the preview is shown.
        wait.restore();
        const QString notice = TemplateOmissionNotice(preview.templateOmissions());
        if (!notice.isEmpty())
            ShowInfo(notice);
        m_prompts->showPreview(preview);
    } catch (const std::exception &e) {
        wait.restore();
        ShowError(QStringLiteral("Beim Erzeugen des Berichts ist folgender Fehler aufgetreten: ") +
                  exchangeErrorText(e));
    }
}
