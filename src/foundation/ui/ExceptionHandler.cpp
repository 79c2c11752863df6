/*
 * Routes exceptions that nothing else caught. Exceptions on the GUI thread get the exception
 * dialog. Those of other threads are queued to the GUI thread first. Either kind gets a plain
 * error box while a dialog is already up. An exception reaching std::terminate is written to the
 * log and to stderr, and the process aborts. The globals below are shared state that
 * InstallExceptionHandlers and RemoveExceptionHandlers set and reset.
 */
#include "ExceptionHandler.h"

#include "ModalBoxes.h"
#include "TExceptionDialog.h"
#include "foundation/Messages.h"

#include <QApplication>
#include <QSet>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

QString g_reportTitle;
// Set only while ShowExceptionDialog runs. The dialog's exec() runs an event loop, so an exception
// raised there meanwhile gets the plain message instead of a second dialog.
bool g_dialogBusy = false;
QSet<QString> g_ignoredClasses;
// The handler that set_terminate replaced; RemoveExceptionHandlers puts it back.
std::terminate_handler g_previousTerminate = nullptr;
// Keeps a second Install from storing terminateHandler as the previous handler.
bool g_installed = false;

// The class library's plain message for an exception.
void showStandardMessage(std::exception_ptr exception, const QString &context = QString())
{
    ShowError(ExceptionReport::messageText(context + ExceptionReport::describe(exception).message));
}

// The dialog, marked busy while it is up; a failure of the dialog itself gets the plain message.
void showDialogOnce(std::exception_ptr exception, const QString &threadDescription, const QString &context)
{
    g_dialogBusy = true;
    try {
        ShowExceptionDialog(exception, threadDescription, context);
    } catch (...) {
        g_dialogBusy = false;
        showStandardMessage(std::current_exception());
        return;
    }
    g_dialogBusy = false;
}

QList<ControlInfo> focusChain()
{
    QList<ControlInfo> chain;
    // At most three entries: the focus widget and its nearest two parents, innermost first.
    for (QWidget *w = QApplication::focusWidget(); w && chain.size() < 3; w = w->parentWidget())
        chain << ControlInfo{QString::fromLatin1(w->metaObject()->className()), w->objectName()};
    return chain;
}

// Id, class and name of the running thread.
QString currentThreadDescription()
{
    const QThread *thread = QThread::currentThread();
    // Shown as uppercase hex padded to eight digits, e.g. 0x1a2b gives "00001A2B"; a longer id is
    // not cut.
    const auto id = reinterpret_cast<quintptr>(QThread::currentThreadId());
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::number(id, 16).toUpper().rightJustified(8, QLatin1Char('0')),
             QString::fromLatin1(thread->metaObject()->className()), thread->objectName());
}

// Nothing caught the exception: the process cannot go on. The report goes where it survives.
[[noreturn]] void terminateHandler()
{
    // A second thread that ends up here meanwhile only aborts.
    static std::atomic_flag entered = ATOMIC_FLAG_INIT;
    // test_and_set returns the earlier value, so only the first caller writes a report.
    if (!entered.test_and_set()) {
        const std::exception_ptr exception = std::current_exception();
        ExceptionInfo info;
        if (exception) {
            info = ExceptionReport::describe(exception);
        } else {
            info.className = QStringLiteral("std::terminate");
            info.message = QStringLiteral("Das Programm wurde ohne aktive Ausnahme abgebrochen");
        }
        // The thread description is left out for the main thread, and also when no application
        // object exists.
        const bool mainThread =
            QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
        QStringList lines = ExceptionReport::headerLines(info, mainThread ? QString() : currentThreadDescription());
        lines << ExceptionReport::detailLines(ExceptionReport::title(g_reportTitle,
                                                                     QGuiApplication::applicationDisplayName(),
                                                                     QCoreApplication::applicationFilePath()),
                                              QDateTime::currentDateTime(), CurrentSystemInfo(), {}, info.stack);
        const QString report =
            ExceptionReport::reportText(ExceptionReport::messageText(info.message), lines.join(QStringLiteral("\r\n")));
        TSimpleExceptionLog log;
        log.start();
        log.write(report);
        log.close();
        // The same report also goes to stderr in the local 8-bit encoding.
        std::fprintf(stderr, "%s\n", report.toLocal8Bit().constData());
    }
    std::abort();
}

} // namespace

void InstallExceptionHandlers()
{
    if (g_installed)
        return;
    g_installed = true;
    // set_terminate returns the handler it replaces.
    g_previousTerminate = std::set_terminate(terminateHandler);
}

void RemoveExceptionHandlers()
{
    if (g_installed)
        std::set_terminate(g_previousTerminate);
    g_installed = false;
    g_previousTerminate = nullptr;
    g_reportTitle.clear();
    g_ignoredClasses.clear();
}

void SetReportTitle(const QString &title)
{
    g_reportTitle = title;
}

QString ReportTitle()
{
    return g_reportTitle;
}

void IgnoreThreadExceptionClass(const QString &className)
{
    g_ignoredClasses.insert(className);
}

void AppExceptionHandler(std::exception_ptr exception, const QString &context)
{
    if (g_dialogBusy)
        showStandardMessage(exception, context);
    else
        showDialogOnce(exception, QString(), context);
}

void ThreadExceptionHandler(std::exception_ptr exception, const QString &threadDescription)
{
    if (!exception)
        return;
    // An ignored class is still shown, but as a plain error box.
    if (g_dialogBusy || g_ignoredClasses.contains(ExceptionReport::describe(exception).className))
        showStandardMessage(exception);
    else
        showDialogOnce(exception, threadDescription, QString());
}

void ShowExceptionDialog(std::exception_ptr exception, const QString &threadDescription, const QString &context)
{
    const QList<ControlInfo> controls = focusChain();
    // Arrow cursor for the dialog. RestoreCursor's destructor undoes it on every exit, including
    // an exception out of exec().
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    struct RestoreCursor
    {
        ~RestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
    } restoreCursor;
    const ModalBoxScope scope;
    TExceptionDialog dialog(scope.owner());
    scope.place(&dialog);
    ExceptionInfo info = ExceptionReport::describe(exception);
    // The context is put directly before the message, so it carries its own closing punctuation.
    info.message.prepend(context);
    dialog.setException(info, threadDescription, controls);
    dialog.exec();
}

void RunGuardedThread(const std::function<void()> &work)
{
    try {
        work();
    } catch (...) {
        QCoreApplication *app = QCoreApplication::instance();
        // Without an application object there is no event loop to queue to, so the exception
        // leaves this function unchanged.
        if (!app)
            throw;
        const std::exception_ptr exception = std::current_exception();
        const QString description = currentThreadDescription();
        // Queued, not blocking: the GUI thread may be waiting for this thread to end.
        QMetaObject::invokeMethod(
            app, [exception, description] { ThreadExceptionHandler(exception, description); }, Qt::QueuedConnection);
    }
}
