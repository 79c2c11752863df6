#pragma once

#include <QApplication>

// The program's application object: an exception that escapes an event handler ends in the exception
// dialog (AppExceptionHandler) instead of crossing the event loop. Installs the exception handlers
// for its lifetime.
class GuardedApplication final : public QApplication
{
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);
    ~GuardedApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;
};
