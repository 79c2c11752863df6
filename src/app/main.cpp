// The program Kelvorn: the data module, then the main window, whose creation runs the start-up.
#include "admin/SingleInstance.h"
#include "admin/ui/ExchangeWiring.h"
#include "admin/ui/ReportAction.h"
#include "admin/ui/TmainForm.h"
#include "foundation/FileVersion.h"
#include "foundation/QtTranslations.h"
#include "foundation/QuietStart.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "foundation/ui/ExceptionHandler.h"
#include "foundation/ui/GuardedApplication.h"
#include "foundation/ui/MessageBoxSink.h"
#include "platform/ProcessMemory.h"
#include "platform/web/ClipPlayers.h"
#include "update/ui/TAdminUpdateWizard.h"

ZF_EMBED_FILE_VERSION();

int main(int argc, char *argv[])
{
    KeepFreedMemory();
    QuietStart::prepare();
    // The test window's clips play in the web engine, which must be prepared before the application.
    prepareClipPlayers();
    // Exceptions that escape an event handler reach the exception dialog.
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ruvo-Zunderfeld 3"));
    InstallQtGermanTranslations(app);
    QuietStart::routeMessagesToLog();

    SingleInstance guard(SingleInstance::defaultKey());
    if (!guard.start(QApplication::arguments()))
        return 0;

    MessageBoxSink messages;
    setMessageSink(&messages);
    Tdmod dmod;
    SetReportTitle(QStringLiteral("Ruvo-Zunderfeld ") + ctx().progVersion);
    MainFormHooks hooks;
    hooks.updateWizard = [&messages] { TAdminUpdateWizard::Execute(messages.mainWindow()); };
    TmainForm mainForm(dmod, hooks);
    ExchangeWiring exchange(dmod, mainForm);
    ReportAction report(dmod, mainForm);
    messages.setMainWindow(&mainForm);
    QObject::connect(&guard, &SingleInstance::activationRequested, &mainForm, [&mainForm] {
        mainForm.showNormal();
        mainForm.raise();
        mainForm.activateWindow();
    });
    const TmainForm::StartupResult started = mainForm.FormCreate();
    int code = started == TmainForm::StartupResult::Failed ? 1 : 0;
    if (started == TmainForm::StartupResult::Started)
        code = QApplication::exec();
    else
        mainForm.discard();
    setMessageSink(nullptr);
    return code;
}
