/*
 * Records up to 63 return addresses at construction, leaving out the constructor's own frame. It
 * turns them into text only when stackTrace is called, demangling each C++ symbol name.
 */
#include "AppException.h"

#include <QStringList>

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

// The UTF-8 copy lives as long as the exception, so the pointer that what() returns stays valid.
AppException::AppException(QString message)
    : m_message(std::move(message)), m_what(m_message.toUtf8())
{
    void *frames[64];
    const int n = ::backtrace(frames, 64);
    // Skip this constructor itself.
    if (n > 1)
        m_frames.assign(frames + 1, frames + n);
}

AppException::~AppException() = default;

QStringList AppException::stackTrace() const
{
    QStringList result;
    if (m_frames.empty())
        return result;
    std::unique_ptr<char *, decltype(&std::free)> symbols(
        ::backtrace_symbols(m_frames.data(), static_cast<int>(m_frames.size())), &std::free);
    if (!symbols)
        return result;
    for (size_t i = 0; i < m_frames.size(); ++i) {
        QString line = QString::fromLocal8Bit(symbols.get()[i]);
        // backtrace_symbols gives "file(mangled+offset) [address]": demangle the middle part.
        const qsizetype open = line.indexOf(QLatin1Char('('));
        const qsizetype plus = line.indexOf(QLatin1Char('+'), open);
        // A frame without a symbol, as in "(+0x1a)", has nothing between the bracket and the plus
        // and stays as it is.
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
            int status = 0;
            std::unique_ptr<char, decltype(&std::free)> demangled(
                abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
            // A name that fails to demangle keeps its raw form; on success, e.g., "_ZN3Foo3barEv"
            // becomes "Foo::bar()".
            if (status == 0 && demangled)
                line = line.left(open + 1) + QString::fromLatin1(demangled.get()) + line.mid(plus);
        }
        result << line;
    }
    return result;
}
