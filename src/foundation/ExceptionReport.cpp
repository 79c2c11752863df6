/*
 * Builds the window-free parts of an exception report. describe rethrows a captured exception to
 * read its message, class name, recorded stack and throw address. The other functions turn that
 * data, system details and the focused controls into German-labelled lines, grouped in blocks
 * between 80-dash separators. reportText then joins the message text with the details.
 */
#include "ExceptionReport.h"

#include "DateUtils.h"
#include "platform/AppException.h"

#include <QFileInfo>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

// Falls back to the raw name when demangling fails. The unique_ptr frees the buffer from
// __cxa_demangle with free.
QString demangle(const char *name)
{
    if (!name)
        return QString();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && plain ? plain.get() : name);
}

// The return address in the function that threw: the first frame after the exception's constructor.
quintptr throwAddress(const QStringList &stack)
{
    if (stack.isEmpty())
        return 0;
    // Reads the hex number between the last "[0x" and the final character, so a line ending
    // "[0x4a2f]" gives 0x4a2f. A line without "[0x" or with an unreadable number gives 0.
    const QString &line = stack.first();
    const qsizetype open = line.lastIndexOf(QStringLiteral("[0x"));
    bool ok = false;
    const quintptr address = line.mid(open + 3).chopped(1).toULongLong(&ok, 16);
    return open >= 0 && ok ? address : 0;
}

} // namespace

namespace ExceptionReport {

ExceptionInfo describe(std::exception_ptr exception)
{
    ExceptionInfo info;
    // The handlers are tried in order, so an AppException, which carries its stack, is matched
    // before the generic handlers.
    try {
        std::rethrow_exception(exception);
    } catch (const AppException &e) {
        info.message = e.message();
        info.className = e.className();
        info.stack = e.stackTrace();
        info.address = throwAddress(info.stack);
    } catch (const std::exception &e) {
        info.message = QString::fromLocal8Bit(e.what());
        info.className = demangle(typeid(e).name());
    } catch (...) {
        // A non-standard exception has no message, so its type name serves as both class and
        // message.
        const std::type_info *type = abi::__cxa_current_exception_type();
        info.className = type ? demangle(type->name()) : QStringLiteral("unknown");
        info.message = info.className;
    }
    return info;
}

QString messageText(const QString &message)
{
    QString text = message;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    // CR LF is collapsed first so that it is not doubled when bare CRs become LF. For example,
    // "a\r\nb\rc" ends as "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

QString separator()
{
    return QString(80, QLatin1Char('-'));
}

QStringList headerLines(const ExceptionInfo &info, const QString &threadDescription)
{
    QStringList lines{QStringLiteral("Fehlerklasse: %1").arg(info.className)};
    // Pads to the pointer's hex width, so 0x4a2f on a 64-bit build shows as 0000000000004A2F.
    if (threadDescription.isEmpty())
        lines << QStringLiteral("Fehleradresse: ") +
                     QString::number(info.address, 16).toUpper().rightJustified(2 * sizeof(void *), QLatin1Char('0'));
    else
        lines << QStringLiteral("Thread: %1").arg(threadDescription);
    return lines;
}

QString title(const QString &reportTitle, const QString &applicationTitle, const QString &programFile)
{
    if (!reportTitle.isEmpty())
        return reportTitle;
    if (!applicationTitle.isEmpty())
        return applicationTitle;
    return QFileInfo(programFile).completeBaseName().toUpper();
}

QStringList detailLines(const QString &title, const QDateTime &now, const SystemInfo &system,
                        const QList<ControlInfo> &controls, const QStringList &stack)
{
    QStringList lines;
    lines << title + QLatin1Char(' ') + DateUtils::formatDate(now.date()) + QLatin1Char(' ') +
                 now.time().toString(QStringLiteral("hh:mm:ss"));
    lines << separator();
    lines << SystemInfoLines(system);
    lines << separator();
    // Keeps at most the first three controls of the list in their given order.
    for (const ControlInfo &c : controls.mid(0, 3))
        lines << QStringLiteral("%1 \"%2\"").arg(c.className, c.name);
    lines << separator();
    lines << stack;
    return lines;
}

QString reportText(const QString &messageText, const QString &details)
{
    QString text = messageText;
    if (!text.endsWith(QStringLiteral("\r\n")))
        text += QStringLiteral("\r\n");
    return text + details;
}

} // namespace ExceptionReport
