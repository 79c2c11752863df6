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
#include <QScopeGuard>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <csignal>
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

// The lines key=value of the probe's report once it is there (once the new program has started).
QMap<QString, QString> waitForReport(const QString &path)
{
    QMap<QString, QString> report;
    const QDeadlineTimer deadline(kStartMs);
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
        ASSERT_EQ(runServing(pack, 240000), 0) << pack.readAllStandardError().toStdString();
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

// The update server of the tests: upd.ini of the source and its packages; routes set before override.
void serveSource(LocalHttpServer &server, const QString &source)
{
    const auto add = [&server](const QByteArray &target, const QByteArray &body) {
        server.route(target, LocalHttpServer::Response{200, body, false});
    };
    add("/portal/ozmupd.php?action=pt", server.address().toLatin1() + "/pakete/");
    add("/portal/ozmupd.php?action=lea", readFile(source + QStringLiteral("upd.ini")));
    for (const char *package : {"prog000001.zip", "media000001.zip"})
        add(QByteArray("/pakete/") + package, readFile(source + QLatin1String(package)));
}

class WholeWayRefused : public WholeWay
{
protected:
    // The old program runs the wizard against the server until a message box stops the operator
    // (exit code 3, the box's text on stderr); nothing is installed and nothing is started.
    QString refusedUpdate(LocalHttpServer &server, const QStringList &driverOptions = {})
    {
        const auto spawn = [this] {
            const IniFile ini(m_demo + QStringLiteral("zunderfeld.ini"));
            QStringList values;
            for (const char *key : {"runexe", "config", "media"})
                values << ini.readString(QStringLiteral("spawn"), QLatin1String(key));
            return values;
        };
        const QStringList spawnBefore = spawn();
        // The program folder without what the running program writes: its options and its data.
        const auto programFiles = [this] {
            QMap<QString, QByteArray> files = snapshot(m_demo);
            files.remove(QStringLiteral("zunderfeld.ini"));
            for (const QString &name : files.keys()) {
                if (name.startsWith(QLatin1String("data/")))
                    files.remove(name);
            }
            return files;
        };
        const QMap<QString, QByteArray> before = programFiles();
        setUpdateServer(server.address());
        QProcess driver;
        driver.setProcessEnvironment(environment());
        driver.start(QStringLiteral(ZF_UPDATE_DRIVER),
                     QStringList{m_demo, m_scratch.file(QStringLiteral("data-before.txt")), QStringLiteral("server")} +
                         driverOptions);
        EXPECT_EQ(runServing(driver, 180000), 3);
        const QString box = QString::fromLocal8Bit(driver.readAllStandardError());
        QThread::msleep(1000);
        const QMap<QString, QByteArray> after = programFiles();
        EXPECT_EQ(after.keys(), before.keys()) << "the refused update changed the program folder";
        EXPECT_TRUE(after == before) << "the refused update changed a file of the program folder";
        EXPECT_EQ(spawn(), spawnBefore);
        EXPECT_FALSE(QFileInfo::exists(m_demo + QStringLiteral("probe.txt")));
        return box;
    }
};

// A package whose zips carry no encryption, with a correct content.sha, is not from the update's
// source: its installation fails, nothing changes and the launcher starts nothing.
TEST_F(WholeWayRefused, AnUnencryptedPackage)
{
    PackageSpec clear;
    clear.payload = {{QStringLiteral("kelvorn000001.exe"), readFile(m_demo + QLatin1String(DemoContent::kProgramFile))},
                     {QStringLiteral("config000001.lib"), readFile(m_demo + QLatin1String(DemoContent::kConfigFile))}};
    clear.outerPassword = QByteArray();
    clear.innerPassword = QByteArray();
    const QString package = m_scratch.file(QStringLiteral("clear/prog000001.zip"));
    writePackage(package, clear);
    LocalHttpServer server;
    serveSource(server, m_source);
    server.route("/pakete/prog000001.zip", readFile(package));
    const QString box = refusedUpdate(server);
    EXPECT_TRUE(box.contains(QStringLiteral("Fehler bei der Installation der Aktualisierung Programm")))
        << box.toStdString();
}

// An answer without end is stopped at its limit with a message that says so: the package location at
// a few MB, a package at its limit (the installer's 2 GiB, which the wizard's tests check; here 64 MB,
// so that no gigabytes pass).
TEST_F(WholeWayRefused, AnEndlessAnswer)
{
    {
        LocalHttpServer server;
        serveSource(server, m_source);
        server.route("/portal/ozmupd.php?action=pt", LocalHttpServer::Response{200, "/pakete/", false, true});
        const QString box = refusedUpdate(server);
        EXPECT_TRUE(box.contains(QStringLiteral("nicht online abgerufen werden"))) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("ist größer als die erlaubten 4 MB; die Übertragung wurde "
                                                "abgebrochen.")))
            << box.toStdString();
        EXPECT_LT(server.bodyBytesSent(), qint64(64) << 20);
    }
    LocalHttpServer server;
    serveSource(server, m_source);
    server.route("/pakete/prog000001.zip", LocalHttpServer::Response{200, QByteArray(), false, true});
    const QString box = refusedUpdate(server, {QStringLiteral("64")});
    EXPECT_TRUE(box.contains(QStringLiteral("Fehler beim Laden der der Aktualisierung Programm"))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("ist größer als die erlaubten 64 MB"))) << box.toStdString();
    EXPECT_LT(server.bodyBytesSent(), qint64(128) << 20);
}

// Under openbox: the wizard's error box belongs to the wizard, so the window manager keeps the main
// window below the wizard while the box is up and after its OK; and the wizard shows no border icons.
TEST_F(WholeWay, TheWizardsBoxStaysOnTheWizardWhichShowsNoBorderIcons)
{
    QProcess driver;
    driver.setProcessEnvironment(environment());
    driver.start(QStringLiteral(ZF_UPDATE_DRIVER), {m_demo, m_scratch.file(QStringLiteral("data-before.txt")),
                                                    QStringLiteral("windows"), m_scratch.file(QStringLiteral("leer"))});
    ASSERT_EQ(runServing(driver, 180000), 0) << driver.readAllStandardError().toStdString();
    QMap<QString, QString> report;
    for (const QString &line : QString::fromLocal8Bit(driver.readAllStandardError()).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            report.insert(line.left(eq), line.mid(eq + 1));
    }
    SCOPED_TRACE(QStringList(report.keys()).join(QLatin1Char(' ')).toStdString());
    const QStringList withBox = report.value(QStringLiteral("stacking1")).split(QLatin1Char(','));
    const QStringList afterOk = report.value(QStringLiteral("stacking2")).split(QLatin1Char(','));
    const QString main = report.value(QStringLiteral("main"));
    const QString wizard = report.value(QStringLiteral("wizard"));
    const QString box = report.value(QStringLiteral("box"));
    ASSERT_TRUE(withBox.contains(main) && withBox.contains(wizard) && withBox.contains(box))
        << report.value(QStringLiteral("stacking1")).toStdString();
    EXPECT_LT(withBox.indexOf(main), withBox.indexOf(wizard));
    EXPECT_LT(withBox.indexOf(wizard), withBox.indexOf(box));
    ASSERT_TRUE(afterOk.contains(main) && afterOk.contains(wizard));
    EXPECT_LT(afterOk.indexOf(main), afterOk.indexOf(wizard));
    EXPECT_FALSE(afterOk.contains(box));

    // openbox draws no frame (whose buttons it would show whatever the hints say): the caption is the
    // wizard's own. It can neither resize nor maximise the wizard.
    const QString frame = report.value(QStringLiteral("frame"));
    EXPECT_TRUE(frame.endsWith(QStringLiteral("= 0, 0, 0, 0"))) << frame.toStdString();
    EXPECT_EQ(report.value(QStringLiteral("caption")), report.value(QStringLiteral("highlight")))
        << "the wizard's own caption";
    const QString actions = report.value(QStringLiteral("actions"));
    EXPECT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_MOVE"))) << actions.toStdString();
    for (const char *action : {"_NET_WM_ACTION_MAXIMIZE", "_NET_WM_ACTION_RESIZE"})
        EXPECT_FALSE(actions.contains(QLatin1String(action))) << actions.toStdString();
}

// The process's state letter from /proc (R, S, T, Z, ...), or 0 when it is gone.
char processState(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && close + 2 < stat.size() ? stat[close + 2] : 0;
}

// The ids of the processes whose window is titled so.
QList<qint64> windowPids(const QString &title)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
    search.waitForFinished(kStartMs);
    QList<qint64> pids;
    for (const QByteArray &window : search.readAllStandardOutput().split('\n')) {
        if (window.trimmed().isEmpty())
            continue;
        QProcess pid;
        pid.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), QString::fromLatin1(window.trimmed())});
        pid.waitForFinished(kStartMs);
        const qint64 id = pid.readAllStandardOutput().trimmed().toLongLong();
        if (id > 0)
            pids.append(id);
    }
    return pids;
}

// The old program hangs after it started the launcher (stopped, it answers nothing): the launcher
// waits for that process itself, starts no second copy beside it, and after its wait says so in a box.
// The launcher is the program's, built with a wait of 5 s in place of 30 s.
TEST_F(WholeWay, WaitsForTheOldProgramItselfAndRefusesWhileItHangs)
{
    copyExecutable(QStringLiteral(ZF_QUICK_LAUNCHER), m_demo + LauncherFileName());
    LocalHttpServer server;
    serveSource(server, m_source);
    setUpdateServer(server.address());
    const QString errors = m_scratch.file(QStringLiteral("errors.txt"));
    QProcess driver;
    driver.setProcessEnvironment(environment());
    driver.setStandardErrorFile(errors); // inherited by the launcher
    driver.start(QStringLiteral(ZF_UPDATE_DRIVER),
                 {m_demo, m_scratch.file(QStringLiteral("data-before.txt")), QStringLiteral("server-hung")});
    ASSERT_TRUE(driver.waitForStarted(kStartMs));
    const qint64 old = driver.processId();
    QDeadlineTimer deadline(180000);
    while (processState(old) != 'T' && driver.state() != QProcess::NotRunning && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(processState(old), 'T') << readFile(errors).toStdString();
    const auto stopped = qScopeGuard([&driver] {
        driver.kill();
        driver.waitForFinished(10000);
    });
    ASSERT_EQ(IniFile(m_demo + QStringLiteral("zunderfeld.ini"))
                  .readString(QStringLiteral("spawn"), QStringLiteral("runexe")),
              QStringLiteral("kelvorn000001.exe"));

    // The launcher's box, once its wait of 5 s is over; no new program meanwhile.
    QList<qint64> boxes;
    deadline.setRemainingTime(5000 + kStartMs);
    while (boxes.isEmpty() && !deadline.hasExpired()) {
        QThread::msleep(500);
        EXPECT_FALSE(QFileInfo::exists(m_demo + QStringLiteral("probe.txt"))) << "a second copy started";
        boxes = windowPids(QStringLiteral("Fehler"));
    }
    ASSERT_EQ(boxes.size(), 1) << readFile(errors).toStdString();
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(boxes[0])).symLinkTarget(),
              QFileInfo(m_demo + LauncherFileName()).canonicalFilePath());
    EXPECT_TRUE(QString::fromLocal8Bit(readFile(errors))
                    .contains(QStringLiteral("Der Zunderfeld (Prozess %1) läuft nach 5 Sekunden noch").arg(old)))
        << readFile(errors).toStdString();
    ::kill(pid_t(boxes[0]), SIGTERM);
    EXPECT_FALSE(QFileInfo::exists(m_demo + QStringLiteral("probe.txt")));
}

} // namespace
