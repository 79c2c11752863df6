/*
 * Checks how ExceptionReport turns a caught exception into the text that is shown and logged, and
 * how TSimpleExceptionLog stores that text. The report helpers are pure functions, so each gets
 * fixed input and an exact expected string or line list, built from the same blocks that
 * reportText later joins. The log tests write real files in a ScratchDir and read them back byte
 * for byte. That way line endings, blank lines between reports, file and folder modes, and the
 * default file location are all checked exactly.
 */
#include "foundation/ExceptionReport.h"

#include "TestSupport.h"
#include "foundation/TSimpleExceptionLog.h"
#include "platform/AppException.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Gives "<missing>" instead of empty bytes when the file cannot be opened, so a missing file and
// an empty one fail with different output.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(ExceptionReport, MessageGetsOneFinalFullStopAndWindowsLineBreaks)
{
    // Each message ends with exactly one full stop, added only when absent, and bare LF becomes
    // CRLF while an existing CRLF stays as it is. "Ende mit Umbruch\n" gives CRLF and then ".", so
    // the stop goes after a trailing break. An empty message gives just ".".
    const struct
    {
        const char *message;
        const char *shown;
    } cases[] = {
        {"Datei fehlt", "Datei fehlt."},
        {"Datei fehlt.", "Datei fehlt."},
        {"Zeile 1\nZeile 2", "Zeile 1\r\nZeile 2."},
        {"Zeile 1\r\nZeile 2.", "Zeile 1\r\nZeile 2."},
        {"Ende mit Umbruch\n", "Ende mit Umbruch\r\n."},
        {"", "."},
    };
    // Streaming c.message names the failing case in the gtest output.
    for (const auto &c : cases)
        EXPECT_EQ(ExceptionReport::messageText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown)) << c.message;
}

TEST(ExceptionReport, DescribesOurExceptionsWithStackAndOthersByTheirType)
{
    // An application exception yields its own message and class name, plus a non-empty stack and a
    // nonzero address.
    const ExceptionInfo ours =
        ExceptionReport::describe(std::make_exception_ptr(DatabaseError(QStringLiteral("kaputt"))));
    EXPECT_EQ(ours.message, QStringLiteral("kaputt"));
    EXPECT_EQ(ours.className, QStringLiteral("DatabaseError"));
    EXPECT_FALSE(ours.stack.isEmpty());
    EXPECT_NE(ours.address, 0u);

    // A std::exception gives what() as its message and its qualified type name, with no stack and
    // address 0.
    const ExceptionInfo standard = ExceptionReport::describe(std::make_exception_ptr(std::runtime_error("runtime")));
    EXPECT_EQ(standard.message, QStringLiteral("runtime"));
    EXPECT_EQ(standard.className, QStringLiteral("std::runtime_error"));
    EXPECT_TRUE(standard.stack.isEmpty());
    EXPECT_EQ(standard.address, 0u);

    // A thrown int has no message of its own, so its type name serves as both class and message.
    const ExceptionInfo other = ExceptionReport::describe(std::make_exception_ptr(42));
    EXPECT_EQ(other.className, QStringLiteral("int"));
    EXPECT_EQ(other.message, QStringLiteral("int"));
}

TEST(ExceptionReport, HeaderNamesTheClassAndTheAddressOrTheThread)
{
    ExceptionInfo info;
    info.className = QStringLiteral("FileError");
    info.address = 0xabc12;
    // The address is written in capitals and padded with zeros to two hex digits per pointer byte.
    // 0xabc12 has five digits, so a 64-bit build expects 11 zeros followed by "ABC12".
    const QString digits = QString(2 * sizeof(void *) - 5, QLatin1Char('0')) + QStringLiteral("ABC12");
    EXPECT_EQ(ExceptionReport::headerLines(info, QString()),
              (QStringList{QStringLiteral("Fehlerklasse: FileError"), QStringLiteral("Fehleradresse: ") + digits}));
    // A non-empty thread text replaces the address line with a "Thread:" line that carries the
    // text as passed.
    EXPECT_EQ(ExceptionReport::headerLines(info, QStringLiteral("0000BEEF QThread \"worker\"")),
              (QStringList{QStringLiteral("Fehlerklasse: FileError"),
                           QStringLiteral("Thread: 0000BEEF QThread \"worker\"")}));
}

TEST(ExceptionReport, SystemLinesShowTheBuildInHexadecimalAndWholeMegabytes)
{
    SystemInfo info;
    info.versionName = QStringLiteral("Windows XP");
    info.productType = QStringLiteral("Professional");
    info.major = 5;
    info.minor = 1;
    // The build is shown in hexadecimal: 2600 is 0xA28, hence "5.1.A28".
    info.build = 2600;
    info.servicePack = QStringLiteral("Service Pack 3");
    info.cpuVendor = QStringLiteral("GenuineIntel");
    // The double space must survive into the line, so the CPU name is not simplified.
    info.cpuName = QStringLiteral("Pentium  4");
    info.cpuMhz = 2400;
    // Memory is shown in whole megabytes rounded down. 512 MiB plus 1000 bytes gives 512, and one
    // byte short of 3 MiB gives 2, not 3.
    info.memTotal = 512LL * 1024 * 1024 + 1000;
    info.memFree = 3LL * 1024 * 1024 - 1;
    info.screenWidth = 1024;
    info.screenHeight = 768;
    info.colorDepth = 32;
    EXPECT_EQ(
        SystemInfoLines(info),
        (QStringList{QStringLiteral("System : Windows XP Professional, Version: 5.1.A28 Service Pack 3"),
                     QStringLiteral("Prozessor : GenuineIntel, Pentium  4, 2400 MHz"),
                     QStringLiteral("Speicher  : 512; frei 2"), QStringLiteral("Anzeige   : 1024x768 Pixel, 32 bpp")}));
}

TEST(ExceptionReport, RunningSystemIsDescribed)
{
    // This reads the machine the test runs on, so only plausibility is checked.
    const SystemInfo info = CurrentSystemInfo();
    EXPECT_FALSE(info.versionName.isEmpty());
    EXPECT_FALSE(info.cpuName.isEmpty());
    EXPECT_GT(info.memTotal, 0);
    EXPECT_GT(info.memFree, 0);
    EXPECT_LE(info.memFree, info.memTotal);
}

TEST(ExceptionReport, TitleFallsBackToTheApplicationThenToTheProgramFile)
{
    // The first non-empty value of the three wins.
    EXPECT_EQ(ExceptionReport::title(QStringLiteral("Ruvo-Zunderfeld 3.0.0.1"), QStringLiteral("App"),
                                     QStringLiteral("/p/zunderfeld")),
              QStringLiteral("Ruvo-Zunderfeld 3.0.0.1"));
    EXPECT_EQ(ExceptionReport::title(QString(), QStringLiteral("App"), QStringLiteral("/p/zunderfeld")),
              QStringLiteral("App"));
    // With neither title nor application name, the program file name is used without its folder
    // and its last suffix, in capitals. "/p/zunder.feld.exe" gives "ZUNDER.FELD", so only ".exe"
    // is cut.
    EXPECT_EQ(ExceptionReport::title(QString(), QString(), QStringLiteral("/p/zunder.feld.exe")),
              QStringLiteral("ZUNDER.FELD"));
}

TEST(ExceptionReport, ReportHasItsBlocksInOrder)
{
    SystemInfo system;
    // Four controls go in, but the expected report lists only the first three, each as class then
    // quoted name in the given order. The last entry is left out.
    const QList<ControlInfo> controls{{QStringLiteral("QLineEdit"), QStringLiteral("edName")},
                                      {QStringLiteral("QGroupBox"), QStringLiteral("grp")},
                                      {QStringLiteral("TRecordDialog"), QStringLiteral("dlg")},
                                      {QStringLiteral("TmainForm"), QStringLiteral("mainForm")}};
    // The time follows the title as dd.MM.yyyy hh:mm:ss, so 5 March 2014 14:07:09 gives
    // "05.03.2014 14:07:09".
    const QStringList lines =
        ExceptionReport::detailLines(QStringLiteral("Ruvo-Zunderfeld 3"), QDateTime(QDate(2014, 3, 5), QTime(14, 7, 9)),
                                     system, controls, {QStringLiteral("frame a"), QStringLiteral("frame b")});
    const QString sep = ExceptionReport::separator();
    ASSERT_EQ(sep, QString(80, QLatin1Char('-')));
    const QStringList expected{QStringLiteral("Ruvo-Zunderfeld 3 05.03.2014 14:07:09"),
                               sep,
                               SystemInfoLines(system)[0],
                               SystemInfoLines(system)[1],
                               SystemInfoLines(system)[2],
                               SystemInfoLines(system)[3],
                               sep,
                               QStringLiteral("QLineEdit \"edName\""),
                               QStringLiteral("QGroupBox \"grp\""),
                               QStringLiteral("TRecordDialog \"dlg\""),
                               sep,
                               QStringLiteral("frame a"),
                               QStringLiteral("frame b")};
    EXPECT_EQ(lines, expected);

    // Without stack and controls the separators stay.
    const QStringList bare =
        ExceptionReport::detailLines(QStringLiteral("T"), QDateTime::currentDateTime(), system, {}, {});
    // The title, a separator, four system lines and two separators make 8 lines, and the report
    // ends on a separator.
    EXPECT_EQ(bare.size(), 8);
    EXPECT_EQ(bare.last(), sep);

    // The message and the details are joined by CRLF. When the message already ends in CRLF, no
    // second break is added, and the details are kept as given.
    EXPECT_EQ(ExceptionReport::reportText(QStringLiteral("Fehler."), QStringLiteral("Details\r\n")),
              QStringLiteral("Fehler.\r\nDetails\r\n"));
    EXPECT_EQ(ExceptionReport::reportText(QStringLiteral("Fehler.\r\n"), QStringLiteral("Details")),
              QStringLiteral("Fehler.\r\nDetails"));
}

TEST(ExceptionLog, ReportsAreAppendedWithABlankLineBetweenAndNoTrailingBlanks)
{
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("zunderfeld.log"));
    // Each report gets its own log object that is started and closed, so the second report is
    // appended to the existing file.
    for (const char *report : {"Erster.  \r\nZeile mit Blanks \t\r\n", "Zweiter.\nletzte"}) {
        TSimpleExceptionLog log(path);
        log.start();
        ASSERT_TRUE(log.isOpen());
        log.write(QString::fromUtf8(report));
        log.close();
    }
    // Trailing blanks and tabs go from every line, LF becomes CRLF, each report ends with one
    // CRLF, and one blank line separates the two reports.
    EXPECT_EQ(readFile(path), QByteArray("Erster.\r\nZeile mit Blanks\r\n\r\nZweiter.\r\nletzte\r\n"));
    // The log file ends up unreadable for group and others.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    TSimpleExceptionLog indented(path);
    indented.open();
    indented.open(); // already open: no second handle, nothing written
    // The second argument indents the report by two spaces. Here the report follows the previous
    // one with no blank line between them.
    indented.write(QStringLiteral("x"), 2);
    indented.close();
    EXPECT_TRUE(readFile(path).endsWith("letzte\r\n  x\r\n"));
}

TEST(ExceptionLog, UnusableFilesAreSkippedSilently)
{
    ScratchDir dir;
    // A link planted under the log's name is not followed.
    const QString victim = dir.file(QStringLiteral("victim.txt"));
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep");
    v.close();
    const QString link = dir.file(QStringLiteral("linked.log"));
    ASSERT_TRUE(QFile::link(victim, link));

    // The three unusable targets are a symlink, a file inside a missing folder, and the folder
    // itself. For each one the log stays closed, and write and close raise nothing.
    for (const QString &path : {link, dir.file(QStringLiteral("missing/folder.log")), dir.path()}) {
        TSimpleExceptionLog log(path);
        log.start();
        EXPECT_FALSE(log.isOpen()) << path.toStdString();
        log.write(QStringLiteral("report"));
        log.close();
    }
    // The link target is unchanged, so it was neither written nor truncated through the link.
    EXPECT_EQ(readFile(victim), QByteArray("keep"));
}

TEST(ExceptionLog, DefaultFileIsNamedAfterTheProgramInTheUsersOwnFolder)
{
    ScratchDir dir;
    // The default path is built from XDG_CACHE_HOME, a "zunderfeld" subfolder and the program
    // file's base name plus ".log".
    const ScopedEnv env("XDG_CACHE_HOME", QFile::encodeName(dir.file(QStringLiteral("cache"))));
    const QString folder = dir.file(QStringLiteral("cache/zunderfeld"));
    const QString expected = folder + QLatin1Char('/') +
                             QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                             QStringLiteral(".log");
    EXPECT_EQ(TSimpleExceptionLog::defaultFileName(), expected);
    EXPECT_EQ(TSimpleExceptionLog().fileName(), expected);
    // The 0x7777 mask covers Qt's owner, user, group and other flags. Only the owner and user bits
    // may be set, so the folder is created for its owner alone.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                            QFileDevice::WriteUser | QFileDevice::ExeUser);

    // A folder that others could read is closed to them before a report goes in.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
    TSimpleExceptionLog log;
    log.start();
    log.write(QStringLiteral("Bericht"));
    log.close();
    // After a report is written, group and other access to the existing folder is gone, and the
    // report itself is in the file.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_EQ(readFile(expected), QByteArray("Bericht\r\n"));

    // Without a cache folder of its own the log falls back to the temp folder.
    const ScopedEnv noCache("XDG_CACHE_HOME", QFile::encodeName(dir.file(QStringLiteral("file"))));
    // A regular file at the XDG_CACHE_HOME path means no cache folder can be made under it, so the
    // default name moves to TMPDIR.
    QFile blocker(dir.file(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const ScopedEnv tmp("TMPDIR", QFile::encodeName(dir.path()));
    EXPECT_EQ(TSimpleExceptionLog::defaultFileName(),
              dir.path() + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                  QStringLiteral(".log"));
}
