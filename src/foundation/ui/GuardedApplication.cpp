/*
 * Installs the exception handlers for the object's lifetime; any exception leaving an event's
 * delivery goes to AppExceptionHandler, and the event counts as not handled.
 */
#include "GuardedApplication.h"

#include "ExceptionHandler.h"

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    InstallExceptionHandlers();
}

GuardedApplication::~GuardedApplication()
{
    RemoveExceptionHandlers();
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        AppExceptionHandler(std::current_exception());
        return false;
    }
}
