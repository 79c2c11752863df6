#include "update/Launcher.h"

#include "UpdateFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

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
    int runLauncher(QString *err = nullptr)
    {
        QProcess process;
        process.setWorkingDirectory(m_elsewhere.path());
        process.start(launcher(), {});
        EXPECT_TRUE(process.waitForFinished(20000));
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

struct RefusedCase
{
    const char *what;
    QByteArray ini;
    const char *message;
};

class LauncherRefuses : public Launcher, public testing::WithParamInterface<RefusedCase>
{
};

TEST_P(LauncherRefuses, AProgramItCannotStartAndSaysWhy)
{
    writeFile(file(QStringLiteral("zunderfeld.ini")), GetParam().ini);
    QString err;
    EXPECT_EQ(runLauncher(&err), 1);
    EXPECT_TRUE(err.contains(QString::fromUtf8(GetParam().message))) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("started.txt"))));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherRefuses,
    testing::Values(RefusedCase{"DefaultProgramMissing", "[config]\r\n", "kelvorn000000.exe nicht vorhanden!"},
                    RefusedCase{"OutsideItsFolder", "[spawn]\r\nrunexe=../kelvorn020100.exe\r\n",
                                "Ungültiger Programmname"},
                    RefusedCase{"NotExecutable", "[spawn]\r\nrunexe=zunderfeld.ini\r\n", "nicht vorhanden!"}),
    [](const testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.what); });

} // namespace
