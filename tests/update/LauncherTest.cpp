#include "update/Launcher.h"

#include "UpdateFixtures.h"
#include "foundation/FileUnit.h"
#include "foundation/InstalledFiles.h"
#include "foundation/Tdmod.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace {

using ::PrintTo;

// A program folder with a copy of the real launcher and a stand-in program.
class Launcher : public testing::Test
{
protected:
    void SetUp() override
    {
        copyLauncher(m_dir.path());
        writeStandInProgram(file(QStringLiteral("kelvorn020100.exe")));
    }

    QString file(const QString &name) const { return m_dir.file(name); }
    QString launcher() const { return file(LauncherFileName()); }

    // Runs the launcher from another working folder; its exit code, its error output in err.
    int runLauncher(QString *err = nullptr, const QStringList &arguments = {})
    {
        QProcess process;
        process.setWorkingDirectory(m_elsewhere.path());
        process.start(launcher(), arguments);
        EXPECT_TRUE(process.waitForFinished(kStartMs));
        if (err)
            *err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return process.exitCode();
    }

    ScratchDir m_dir;
    ScratchDir m_elsewhere;
};

TEST_F(Launcher, StartsTheProgramThatSpawnNamesInItsOwnFolder)
{
    writeFile(file(QStringLiteral("zunderfeld.ini")), "[spawn]\r\nrunexe=kelvorn020100.exe\r\n");
    EXPECT_EQ(runLauncher(), 0);
    const QString folder = QFileInfo(m_dir.path()).canonicalFilePath();
    EXPECT_EQ(waitForLines(file(QStringLiteral("started.txt")), 2), folder.toLocal8Bit() + "\n0\n");
}

// An installation's versioned archives beside the names the program opens: the launcher points those
// names at the archives [spawn] names, atomically through a link under a temporary name.
TEST_F(Launcher, MakesTheArchivesOfSpawnTheOnesTheProgramOpens)
{
    writeFile(file(QStringLiteral("config000000.lib")), "config 0");
    writeFile(file(QStringLiteral("config000001.lib")), "config 1");
    writeFile(file(QStringLiteral("media000001.lib")), "media 1");
    ASSERT_TRUE(QFile::link(QStringLiteral("config000000.lib"), file(QStringLiteral("configdemob.lib"))));
    writeFile(file(QStringLiteral("mediademob.lib")), "media of an older layout");
    writeFile(file(QStringLiteral("zunderfeld.ini")), "[spawn]\r\nrunexe=kelvorn020100.exe\r\n"
                                                      "config=config000001.lib\r\nmedia=media000001.lib\r\n");

    EXPECT_EQ(runLauncher(), 0);
    EXPECT_EQ(readFile(file(QStringLiteral("configdemob.lib"))), "config 1");
    EXPECT_EQ(readFile(file(QStringLiteral("mediademob.lib"))), "media 1");
    // Relative links: the folder may move.
    EXPECT_EQ(std::filesystem::read_symlink(QFile::encodeName(file(QStringLiteral("configdemob.lib"))).toStdString()),
              "config000001.lib");
    EXPECT_FALSE(waitForLines(file(QStringLiteral("started.txt")), 2).isEmpty());
    const QStringList all = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(all.size(), 9) << all.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(readFile(file(QStringLiteral("config000000.lib"))), "config 0");
}

// Without config and media, or when they name the fixed names themselves (an older layout), the
// archives stay as they are.
TEST_F(Launcher, LeavesArchivesThatSpawnDoesNotVersion)
{
    writeFile(file(QStringLiteral("configdemob.lib")), "config");
    writeFile(file(QStringLiteral("mediademob.lib")), "media");
    writeFile(file(QStringLiteral("zunderfeld.ini")),
              "[spawn]\r\nrunexe=kelvorn020100.exe\r\nmedia=mediademob.lib\r\n");
    EXPECT_EQ(runLauncher(), 0);
    EXPECT_FALSE(QFileInfo(file(QStringLiteral("configdemob.lib"))).isSymLink());
    EXPECT_FALSE(QFileInfo(file(QStringLiteral("mediademob.lib"))).isSymLink());
    EXPECT_EQ(readFile(file(QStringLiteral("configdemob.lib"))), "config");
    EXPECT_FALSE(waitForLines(file(QStringLiteral("started.txt")), 2).isEmpty());
}

// The update's restart: the new program starts only once the old one no longer answers on the
// socket of the running program.
TEST_F(Launcher, WaitsUntilTheRunningProgramHasEnded)
{
    const ScratchDir runtime;
    const ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    writeFile(file(QStringLiteral("zunderfeld.ini")), "[spawn]\r\nrunexe=kelvorn020100.exe\r\n");
    auto running = std::make_unique<QLocalServer>();
    ASSERT_TRUE(running->listen(InstalledFiles::instanceSocket()));

    QProcess process;
    process.start(launcher(), {LauncherWaitArgument()});
    ASSERT_TRUE(process.waitForStarted(kStartMs));
    EXPECT_FALSE(process.waitForFinished(1500));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("started.txt"))));
    running.reset();
    EXPECT_TRUE(process.waitForFinished(kStartMs));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_FALSE(waitForLines(file(QStringLiteral("started.txt")), 2).isEmpty());
}

// The update's restart with the old program's process id: the launcher waits for that process itself,
// whether or not it answers on the socket (here it does not: a program that hangs).
TEST_F(Launcher, WaitsForTheProcessOfTheOldProgram)
{
    const ScratchDir runtime;
    const ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    writeFile(file(QStringLiteral("zunderfeld.ini")), "[spawn]\r\nrunexe=kelvorn020100.exe\r\n");
    QProcess old;
    old.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(old.waitForStarted(kStartMs));

    QProcess process;
    process.start(launcher(), {LauncherWaitArgument(), QString::number(old.processId())});
    ASSERT_TRUE(process.waitForStarted(kStartMs));
    EXPECT_FALSE(process.waitForFinished(2000));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("started.txt"))));
    old.kill();
    old.waitForFinished(kStartMs);
    EXPECT_TRUE(process.waitForFinished(kStartMs));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_FALSE(waitForLines(file(QStringLiteral("started.txt")), 2).isEmpty());
}

struct RefusedCase
{
    const char *what;
    QByteArray ini;
    const char *message;
    QByteArray program = {}; // when given, the executable file kelvorn020200.exe
};

class LauncherRefuses : public Launcher, public testing::WithParamInterface<RefusedCase>
{
};

TEST_P(LauncherRefuses, AProgramItCannotStartAndSaysWhy)
{
    writeFile(file(QStringLiteral("zunderfeld.ini")), GetParam().ini);
    if (!GetParam().program.isEmpty()) {
        writeFile(file(QStringLiteral("kelvorn020200.exe")), GetParam().program);
        QFile::setPermissions(file(QStringLiteral("kelvorn020200.exe")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString err;
    EXPECT_EQ(runLauncher(&err), 1);
    EXPECT_TRUE(err.contains(QString::fromUtf8(GetParam().message))) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("started.txt"))));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherRefuses,
    testing::Values(
        RefusedCase{"DefaultProgramMissing", "[config]\r\n", "kelvorn000000.exe nicht vorhanden!"},
        RefusedCase{"OutsideItsFolder", "[spawn]\r\nrunexe=../kelvorn020100.exe\r\n", "Ungültiger Programmname"},
        RefusedCase{"NotExecutable", "[spawn]\r\nrunexe=zunderfeld.ini\r\n",
                    "zunderfeld.ini kann nicht gestartet werden: Die Datei darf nicht ausgeführt werden"},
        RefusedCase{"ConfigMissing", "[spawn]\r\nrunexe=kelvorn020100.exe\r\nconfig=config000009.lib\r\n",
                    "config000009.lib nicht vorhanden!"},
        RefusedCase{"MediaOutsideItsFolder", "[spawn]\r\nrunexe=kelvorn020100.exe\r\nmedia=../media000001.lib\r\n",
                    "Ungültiger Archivname in zunderfeld.ini: ../media000001.lib"},
        // The system's own refusals come in German too.
        RefusedCase{"NoProgram", "[spawn]\r\nrunexe=kelvorn020200.exe\r\n",
                    "kelvorn020200.exe kann nicht gestartet werden: Die Datei ist kein Programm, das auf diesem "
                    "Rechner laufen kann (unbekanntes Format).",
                    QByteArray("MZ\x90\0\x03\0\0\0", 8)},
        RefusedCase{"InterpreterMissing", "[spawn]\r\nrunexe=kelvorn020200.exe\r\n",
                    "kelvorn020200.exe kann nicht gestartet werden: Die Datei oder das Programm, das sie ausführen "
                    "soll (ihr Interpreter oder Programmlader), ist nicht vorhanden.",
                    "#!/usr/bin/zf-kein-interpreter\n"}),
    [](const testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.what); });

} // namespace

// The data folder inside the program folder ([config] datadir=.), where other users put links: the
// launcher finishes or undoes installations only, the data set's opener restores only, and neither
// acts on a journal that leads through a link.
TEST(LauncherInDataFolder, EachRecoversItsOwnKindAndFollowsNoLink)
{
    DataFixture data;
    const QString dir = data.dataDir();
    copyLauncher(dir);
    writeStandInProgram(dir + QStringLiteral("kelvorn020100.exe"));
    writeFile(dir + QStringLiteral("zunderfeld.ini"),
              "[config]\r\ndatadir=.\r\n[spawn]\r\nrunexe=kelvorn020100.exe\r\n");
    // A restore that replaced result1.db, cut short after data.db took it but before its journal said so.
    writeFile(dir + QStringLiteral("result1.db"), "old child");
    QString restore;
    {
        FileUnit unit(dir, FileUnit::Kind::Restore);
        writeFile(unit.workFolder() + QStringLiteral("new"), "new child");
        unit.addMove(dir + QStringLiteral("result1.db"), unit.workFolder() + QStringLiteral("old"));
        unit.addMove(unit.workFolder() + QStringLiteral("new"), dir + QStringLiteral("result1.db"));
        unit.plan();
        unit.apply();
        restore = unit.name();
        unit.abandon();
    }
    data.dmod().DB.connect();
    data.dmod().ExecSQL(QStringLiteral("insert into ini (akey, aval) values (?, 'restore')"),
                        {Tdmod::UnitKey(restore)});
    // Journals of both kinds that would drop a file outside through a link.
    ScratchDir outside;
    writeFile(outside.file(QStringLiteral("victim")), "keep");
    ASSERT_TRUE(QFile::link(outside.path(), dir + QStringLiteral("lnk")));
    for (const char *kind : {"install", "restore"}) {
        const QString hostile = dir + QStringLiteral(".zf-unit-") + QLatin1String(kind);
        ASSERT_TRUE(QDir().mkdir(hostile));
        writeFile(hostile + QStringLiteral("/lock"), QByteArray());
        writeFile(hostile + QStringLiteral("/journal"),
                  QByteArray("zunderfeld file unit 2\nkind ") + kind + "\nstate committed\ndrop lnk/victim\n");
    }

    QProcess launcher;
    launcher.setWorkingDirectory(outside.path());
    launcher.start(dir + LauncherFileName(), {});
    ASSERT_TRUE(launcher.waitForFinished(kStartMs));
    EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().constData();
    EXPECT_EQ(readFile(dir + QStringLiteral("result1.db")), "new child");
    EXPECT_TRUE(QFileInfo(dir + restore).isDir());

    data.dmod().RecoverUnits();
    EXPECT_EQ(readFile(dir + QStringLiteral("result1.db")), "new child");
    EXPECT_FALSE(QFileInfo::exists(dir + restore));
    EXPECT_EQ(data.dmod().QueryInt(QStringLiteral("select count(*) from ini where akey like 'UNIT %'")), 0);
    EXPECT_EQ(readFile(outside.file(QStringLiteral("victim"))), "keep");
}
