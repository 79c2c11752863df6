// An update the whole way: a program folder as the demo builder lays it out (version 000000), an
// update source made by zf_updatepack (program 000001 with a test more in its configuration, media
// 000001), the real main window whose operator runs the wizard and finishes, the launcher, and the
// new program file it starts. Runs under Xvfb.
#include "DemoContent.h"
#include "LocalHttpServer.h"
#include "UpdateFixtures.h"
#include "foundation/Secrets.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "update/Launcher.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kNewTest = QStringLiteral("Neuer Test aus der Aktualisierung");

// Runs a program to its end (at most timeoutMs) while this process keeps serving its events: the
// update server of the test lives in this process.
int runServing(QProcess &process, int timeoutMs)
{
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        ADD_FAILURE() << "timed out: " << process.program().toStdString();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The lines key=value of the probe's report once it is there (at most 30 s).
QMap<QString, QString> waitForReport(const QString &path)
{
    QMap<QString, QString> report;
    const QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(path) && !deadline.hasExpired())
        QThread::msleep(50);
    for (const QByteArray &line : readFile(path).split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            report.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return report;
}

QByteArray withVersion(QByteArray program, const QByteArray &version)
{
    const QByteArray marker = "ZF-UPDATE-PROBE=";
    const qsizetype at = program.indexOf(marker + "000000");
    EXPECT_GE(at, 0) << "the probe carries no version marker";
    if (at >= 0)
        program.replace(at + marker.size(), 6, version);
    return program;
}

void copyExecutable(const QString &from, const QString &to, const QByteArray &version = QByteArray())
{
    QByteArray bytes = readFile(from);
    if (!version.isEmpty())
        bytes = withVersion(bytes, version);
    writeFile(to, bytes);
    QFile::setPermissions(to, QFile::permissions(from));
}

class WholeWay : public testing::Test
{
protected:
    void SetUp() override
    {
        DemoContent::build(m_demo, Cp1252::encode(Secrets::archivePassword()));
        copyExecutable(QStringLiteral(ZF_UPDATE_PROBE), m_demo + QLatin1String(DemoContent::kProgramFile));
        copyExecutable(QStringLiteral(ZF_LAUNCHER), m_demo + LauncherFileName());

        // The new version: the program file says 000001, its configuration offers one test more, its
        // media say which they are.
        const QString stage = m_scratch.file(QStringLiteral("stage/"));
        copyExecutable(QStringLiteral(ZF_UPDATE_PROBE), stage + QStringLiteral("kelvorn"), "000001");
        const QString config = stage + QStringLiteral("config/");
        const QString oldConfig = m_demo + QStringLiteral("configdemob/");
        for (const QString &name : QDir(oldConfig).entryList(QDir::Files))
            writeFile(config + name, readFile(oldConfig + name));
        writeFile(config + QStringLiteral("tests.ini"), readFile(oldConfig + QStringLiteral("tests.ini")) +
                                                            "\r\n[TEST3]\r\ntitle=" + Cp1252::encode(kNewTest) +
                                                            "\r\norder=003\r\n");
        writeFile(stage + QStringLiteral("media/version.txt"), "000001\r\n");

        QProcess pack;
        pack.setProcessEnvironment(environment());
        pack.start(QStringLiteral(ZF_UPDATEPACK),
                   {m_source, QStringLiteral("--program"), QStringLiteral("000001"), stage + QStringLiteral("kelvorn"),
                    config, QStringLiteral("--media"), QStringLiteral("000001"), stage + QStringLiteral("media")});
        ASSERT_EQ(runServing(pack, 60000), 0) << pack.readAllStandardError().toStdString();
    }

    // The programs of the test run with the per-user settings and the runtime folder of this test,
    // never the real user's: no update server of the user, no running program of the user.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        // A sanitizer's finding ends a program as a crash, never with the exit code of the update's end.
        env.insert(QStringLiteral("UBSAN_OPTIONS"),
                   QStringLiteral("print_stacktrace=1:halt_on_error=1:abort_on_error=1"));
        return env;
    }

    void setUpdateServer(const QString &address)
    {
        QSettings settings(m_config.file(QStringLiteral("ruvowelt/zunderfeld.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("update/server"), address);
    }

    // The old program runs the wizard and ends as its finish ends it; then the launcher starts the new
    // program file, which reports.
    void update(const QStringList &source)
    {
        const QString listing = m_scratch.file(QStringLiteral("data-before.txt"));
        QProcess driver;
        driver.setProcessEnvironment(environment());
        driver.start(QStringLiteral(ZF_UPDATE_DRIVER), QStringList{m_demo, listing} + source);
        EXPECT_EQ(runServing(driver, 180000), 1);
        SCOPED_TRACE(driver.readAllStandardError().toStdString());

        const QMap<QString, QString> report = waitForReport(m_demo + QStringLiteral("probe.txt"));
        const QString folder = QFileInfo(m_demo).canonicalFilePath();
        EXPECT_EQ(report.value(QStringLiteral("version")), QStringLiteral("000001"));
        EXPECT_EQ(report.value(QStringLiteral("program")), folder + QStringLiteral("/kelvorn000001.exe"));
        EXPECT_EQ(report.value(QStringLiteral("folder")), folder);
        EXPECT_EQ(report.value(QStringLiteral("arguments")), QStringLiteral("0"));
        EXPECT_TRUE(report.value(QStringLiteral("offered")).contains(kNewTest))
            << report.value(QStringLiteral("offered")).toStdString();
        EXPECT_EQ(report.value(QStringLiteral("media")), QStringLiteral("000001"));
        EXPECT_FALSE(report.contains(QStringLiteral("error"))) << report.value(QStringLiteral("error")).toStdString();

        const IniFile ini(m_demo + QStringLiteral("zunderfeld.ini"));
        const QString spawn = QStringLiteral("spawn");
        EXPECT_EQ(ini.readString(spawn, QStringLiteral("runexe")), QStringLiteral("kelvorn000001.exe"));
        EXPECT_EQ(ini.readString(spawn, QStringLiteral("config")), QStringLiteral("config000001.lib"));
        EXPECT_EQ(ini.readString(spawn, QStringLiteral("media")), QStringLiteral("media000001.lib"));
        EXPECT_EQ(QFileInfo(m_demo + QStringLiteral("configdemob.lib")).canonicalFilePath(),
                  folder + QStringLiteral("/config000001.lib"));
        EXPECT_EQ(QFileInfo(m_demo + QStringLiteral("mediademob.lib")).canonicalFilePath(),
                  folder + QStringLiteral("/media000001.lib"));

        // The old version stays beside the new one; no backup is left behind.
        EXPECT_TRUE(QFileInfo(m_demo + QLatin1String(DemoContent::kConfigFile)).isFile());
        EXPECT_TRUE(QDir(m_demo).entryList({QStringLiteral("*$$$")}, QDir::AllEntries | QDir::Hidden).isEmpty());

        const QByteArray before = readFile(listing);
        EXPECT_FALSE(before.isEmpty());
        EXPECT_EQ(before, dataListing()) << "the update changed the data folder";
    }

    // The listing the driver writes, made again now.
    QByteArray dataListing() const
    {
        QStringList lines;
        const QString data = m_demo + QStringLiteral("data/");
        for (const QString &name : snapshot(data).keys()) {
            lines << name + QLatin1Char(' ') +
                         QString::fromLatin1(
                             QCryptographicHash::hash(readFile(data + name), QCryptographicHash::Sha1).toHex());
        }
        lines.sort();
        return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    }

    ScratchDir m_scratch;
    ScratchDir m_config;
    ScratchDir m_runtime;
    const QString m_demo = m_scratch.file(QStringLiteral("demo/"));
    const QString m_source = m_scratch.file(QStringLiteral("quelle/"));
};

TEST_F(WholeWay, FromAFolderSource)
{
    update({QStringLiteral("folder"), m_source});
}

TEST_F(WholeWay, FromTheUpdateServer)
{
    LocalHttpServer server;
    server.route("/portal/ozmupd.php?action=pt", server.address().toLatin1() + "/pakete/");
    server.route("/portal/ozmupd.php?action=lea", readFile(m_source + QStringLiteral("upd.ini")));
    for (const char *package : {"prog000001.zip", "media000001.zip"})
        server.route(QByteArray("/pakete/") + package, readFile(m_source + QLatin1String(package)));
    setUpdateServer(server.address());
    update({QStringLiteral("server")});
    EXPECT_EQ(server.targets(), (QList<QByteArray>{"/portal/ozmupd.php?action=pt", "/portal/ozmupd.php?action=lea",
                                                   "/pakete/prog000001.zip", "/pakete/media000001.zip"}));
}

} // namespace
