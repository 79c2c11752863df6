#pragma once

#include <QString>
#include <exception>
#include <functional>

// The last net for exceptions that no handler of the program caught. An exception that escapes an
// event handler (GuardedApplication) or a thread of the program (RunGuardedThread) is shown on the GUI
// thread in the exception dialog and appended to the exception log; the program then goes on unless
// the operator ends it there. While the dialog is up, a further exception gets a plain error box.
// An exception that escapes everything else (std::terminate) is written to the log and to stderr,
// and the process aborts.

// Installs the terminate handler; GuardedApplication calls these for the program's lifetime. Removing
// also forgets the report title and the ignored classes.
void InstallExceptionHandlers();
void RemoveExceptionHandlers();

// First words of the report's title line: the main window sets its product title and version.
void SetReportTitle(const QString &title);
QString ReportTitle();

// GUI thread: an exception that escaped an event handler. context, when given, is the German sentence
// that the message begins with (what could not be done); the exception's own message follows it.
void AppExceptionHandler(std::exception_ptr exception, const QString &context = QString());
// GUI thread: an exception of another thread; threadDescription names that thread.
void ThreadExceptionHandler(std::exception_ptr exception, const QString &threadDescription);
// The dialog, modal; threadDescription empty for the main thread.
void ShowExceptionDialog(std::exception_ptr exception, const QString &threadDescription = QString(),
                         const QString &context = QString());
// Exceptions of this class reach ThreadExceptionHandler as a plain error box, without the dialog.
void IgnoreThreadExceptionClass(const QString &className);

// The body of a thread the program starts: an exception escaping work is handed to
// ThreadExceptionHandler on the GUI thread and the thread ends normally.
void RunGuardedThread(const std::function<void()> &work);
