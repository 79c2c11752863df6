/*
 * Gathers a snapshot of the machine for the exception report and turns it into four text lines.
 * CurrentSystemInfo fills a SystemInfo from Qt's system queries, from the "key : value" lines of
 * /proc/cpuinfo and /proc/meminfo, and from the primary screen. Anything it cannot read keeps its
 * zero or empty default. SystemInfoLines only formats a snapshot it is given, so the two calls may
 * happen at different times.
 */
#include "SystemInfo.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>
#include <QThread>

#include <cmath>

namespace {

// "key : value" lines of a /proc file; the first occurrence of each key wins.
QString procValue(const QByteArray &content, const QByteArray &key)
{
    // Splits on newlines and compares the trimmed text before the first colon exactly; a line with
    // no colon, or one that starts with a colon, is skipped.
    for (const QByteArray &line : content.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed() == key)
            return QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    // An absent key or an unreadable file gives an empty string, which the callers turn into 0.
    return QString();
}

QByteArray readProc(const char *path)
{
    QFile f(QString::fromLatin1(path));
    // /proc files report size 0: read until the end.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 kilobytes(const QString &value)
{
    // Takes the number before the first blank and scales it: "16384000 kB" gives 16384000 × 1024 =
    // 16777216000 bytes, and an empty value gives 0.
    return value.section(QLatin1Char(' '), 0, 0).toLongLong() * 1024;
}

} // namespace

SystemInfo CurrentSystemInfo()
{
    SystemInfo info;
    info.versionName = QSysInfo::prettyProductName();
    info.productType = QSysInfo::kernelType();
    // "6.1.0-18-amd64": three numbers, then the rest.
    static const QRegularExpression version(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?(.*)$"));
    // Groups 2 and 3 are optional, so "5.15" leaves build at 0; an unmatched group captures empty
    // text, which toInt turns into 0.
    const QRegularExpressionMatch m = version.match(QSysInfo::kernelVersion());
    if (m.hasMatch()) {
        info.major = m.captured(1).toInt();
        info.minor = m.captured(2).toInt();
        info.build = m.captured(3).toInt();
        info.servicePack = m.captured(4);
    }

    const QByteArray cpu = readProc("/proc/cpuinfo");
    info.cpuVendor = procValue(cpu, "vendor_id");
    info.cpuName = procValue(cpu, "model name");
    if (info.cpuName.isEmpty())
        info.cpuName = QSysInfo::currentCpuArchitecture();
    // The text is rounded to the nearest whole number, so "2400.005" gives 2400; a missing key
    // gives 0.
    info.cpuMhz = static_cast<int>(std::lround(procValue(cpu, "cpu MHz").toDouble()));

    const QByteArray mem = readProc("/proc/meminfo");
    info.memTotal = kilobytes(procValue(mem, "MemTotal"));
    QString available = procValue(mem, "MemAvailable");
    info.memFree = kilobytes(available.isEmpty() ? procValue(mem, "MemFree") : available);

    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (app && QThread::currentThread() == app->thread()) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            // The logical size is scaled by the pixel ratio, so 1280×720 at a ratio of 1.5 gives
            // 1920×1080.
            const QSize size = screen->size() * screen->devicePixelRatio();
            info.screenWidth = size.width();
            info.screenHeight = size.height();
            info.colorDepth = screen->depth();
        }
    }
    return info;
}

QStringList SystemInfoLines(const SystemInfo &info)
{
    QString system = QStringLiteral("System    : %1 %2, Version: %3.%4.%5 %6")
                         .arg(info.versionName, info.productType)
                         .arg(info.major)
                         .arg(info.minor)
                         .arg(QString::number(info.build, 16).toUpper(), info.servicePack);
    // Empty parts leave double blanks behind.
    for (int i = 0; i < 5; ++i)
        system.replace(QStringLiteral("  "), QStringLiteral(" "));
    // Integer division truncates to whole megabytes, so 16777216000 bytes show as 16000.
    const qint64 mb = 1024 * 1024;
    return {
        system,
        QStringLiteral("Prozessor : %1, %2, %3 MHz").arg(info.cpuVendor, info.cpuName).arg(info.cpuMhz),
        QStringLiteral("Speicher  : %1; frei %2").arg(info.memTotal / mb).arg(info.memFree / mb),
        QStringLiteral("Anzeige   : %1x%2 Pixel, %3 bpp").arg(info.screenWidth).arg(info.screenHeight).arg(info.colorDepth),
    };
}
