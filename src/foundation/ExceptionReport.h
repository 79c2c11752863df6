#pragma once

#include "SystemInfo.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>

// The parts of the exception report that need no window: what an exception says about itself, and
// the text of the report as the exception dialog shows it and the log keeps it.

struct ExceptionInfo
{
    QString message;
    QString className;
    quintptr address = 0; // where it was thrown; 0 when unknown
    QStringList stack;    // recorded call stack, innermost first; empty when none was recorded
};

// A control with the focus, or one of its parents.
struct ControlInfo
{
    QString className;
    QString name;
};

namespace ExceptionReport {

// Message, class, throw address and stack of any exception: ours carry the stack of their throw.
ExceptionInfo describe(std::exception_ptr exception);

// The message as shown: a final "." added when missing, line breaks as CR LF.
QString messageText(const QString &message);
// 80 minus signs.
QString separator();
// "Fehlerklasse: ..." and, for the main thread (empty thread description), "Fehleradresse: ...",
// else "Thread: ...".
QStringList headerLines(const ExceptionInfo &info, const QString &threadDescription);
// The title of the report: the given title, else the application's title, else the program file's
// name without extension in upper case.
QString title(const QString &reportTitle, const QString &applicationTitle, const QString &programFile);
// Title line with the time, system block, up to three controls, stack lines, each block after a
// separator.
QStringList detailLines(const QString &title, const QDateTime &now, const SystemInfo &system,
                        const QList<ControlInfo> &controls, const QStringList &stack);
// The message text, a line break unless it ends with one, then the details.
QString reportText(const QString &messageText, const QString &details);

} // namespace ExceptionReport
