/*
 * Checks that installing an update package into a program folder can be killed at any
 * file-changing system call and still leave a folder the launcher can start. It also checks that a
 * second installation into the same folder is refused while the first runs. The fixture builds one
 * package and a folder that already holds the same version, so old and new files share names and
 * differ only in content. Each run goes through the zf_install_runner helper with the package and
 * folder as arguments, and state() classifies the folder afterwards.
 */
#include "SyscallKill.h"
#include "UpdateFixtures.h"
#include "update/Launcher.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

QString runner()
{
    // The installation runs as this separate process so that it can be killed or paused from
    // outside.
    return testBinaryDir() + QStringLiteral("/tests/update/zf_install_runner");
}

// A program folder whose [spawn] names version 000001, and a package that installs the same version
// again over those names (the repeat of an update).
class InstallKill : public testing::Test
{
protected:
    void SetUp() override
    {
        PackageSpec spec;
        // The payload uses the same names as makeFolder's files, with "new" in place of "old" in
        // each content.
        spec.payload = {{QStringLiteral("config000001.lib"), contentArchive("new config")},
                        {QStringLiteral("kelvorn000001.exe"), kProgram + "# new\n"},
                        {QStringLiteral("media000001.lib"), contentArchive("new media")}};
        writePackage(m_packages.file(QStringLiteral("prog000001.zip")), spec);
    }

    void makeFolder()
    {
        // Each call builds a fresh folder, so every kill point starts from the same old state.
        m_dir.emplace();
        copyLauncher(m_dir->path());
        writeFile(file(QStringLiteral("zunderfeld.ini")),
                  "[spawn]\r\nrunexe=kelvorn000001.exe\r\nconfig=config000001.lib\r\nmedia=media000001.lib\r\n");
        writeFile(file(QStringLiteral("config000001.lib")), contentArchive("old config"));
        writeFile(file(QStringLiteral("media000001.lib")), contentArchive("old media"));
        // The trailing comment line tells old from new while both versions stay runnable scripts.
        writeFile(file(QStringLiteral("kelvorn000001.exe")), kProgram + "# old\n");
        // The owner execute bit lets the launcher start the script directly.
        QFile::setPermissions(file(QStringLiteral("kelvorn000001.exe")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString file(const QString &name) const { return m_dir->file(name); }
    QStringList args() const { return {m_packages.file(QStringLiteral("prog000001.zip")), m_dir->path()}; }

    // "old", "new", or the files that mix them.
    QString state() const
    {
        const QMap<QString, QByteArray> files = snapshot(m_dir->path());
        const auto is = [&](const char *which) {
            const QByteArray w(which);
            return files.value(QStringLiteral("config000001.lib")) == contentArchive(w + " config") &&
                   files.value(QStringLiteral("media000001.lib")) == contentArchive(w + " media") &&
                   files.value(QStringLiteral("kelvorn000001.exe")) == kProgram + "# " + w + "\n";
        };
        QStringList names = files.keys();
        // Drops the names the launcher, the program or the ini account for. Any other leftover
        // name, such as a backup or work entry, makes state return the name list instead. QMap
        // keys are sorted, so the comparison order is fixed.
        names.removeIf([](const QString &n) {
            return n == QStringLiteral("zunderfeld.ini") || n == LauncherFileName() ||
                   n.startsWith(QStringLiteral("started")) || n.endsWith(QStringLiteral("demob.lib"));
        });
        if (names != QStringList{QStringLiteral("config000001.lib"), QStringLiteral("kelvorn000001.exe"),
                                 QStringLiteral("media000001.lib")})
            return names.join(QLatin1Char(' '));
        // "mixed" means the names are right but the contents come from both versions.
        return is("old") ? QStringLiteral("old") : is("new") ? QStringLiteral("new") : QStringLiteral("mixed");
    }

    // Writes its working folder and its argument count, which gives two lines in started.txt.
    static inline const QByteArray kProgram = "#!/bin/sh\npwd > started.txt\necho \"$#\" >> started.txt\n";
    ScratchDir m_packages;
    std::optional<ScratchDir> m_dir;
};

} // namespace

// Killed at any step, the next start (the launcher) finds every file that [spawn] names whole: the old
// version or the new one, never a file only under its backup name, and no work folder left.
TEST_F(InstallKill, AReinstallKilledAtAnyStepLeavesAProgramThatStarts)
{
    if (!SyscallKill::available())
        GTEST_SKIP() << "strace is not available";
    makeFolder();
    // This first run is not killed. It records the file-changing calls and runs to the end, so the
    // folder must be new. Fewer than six points means the installation stopped early.
    const QList<SyscallKill::Point> points = SyscallKill::points(runner(), args(), SyscallKill::fileChanges());
    ASSERT_GE(points.size(), 6) << "the installation did not run to its end";
    ASSERT_EQ(state(), QStringLiteral("new"));
    QSet<QString> seen;
    for (const SyscallKill::Point &point : points) {
        // Labels each failure with the system call and its occurrence number.
        const QString where = point.syscall + QLatin1Char('#') + QString::number(point.n);
        makeFolder();
        ASSERT_TRUE(SyscallKill::runKilledAt(runner(), args(), point)) << where.toStdString();
        QProcess launcher;
        // started.txt is read from the program folder while the launcher starts in the packages
        // folder, so the launcher must run the program with the program folder as its working
        // folder.
        launcher.setWorkingDirectory(m_packages.path());
        launcher.start(file(LauncherFileName()), {});
        ASSERT_TRUE(launcher.waitForFinished(kStartMs)) << where.toStdString();
        EXPECT_EQ(launcher.exitCode(), 0) << where.toStdString() << ": " << launcher.readAllStandardError().constData();
        // Two lines means the program ran and wrote both its folder and its argument count.
        EXPECT_FALSE(waitForLines(file(QStringLiteral("started.txt")), 2).isEmpty()) << where.toStdString();
        const QString now = state();
        EXPECT_TRUE(now == QStringLiteral("old") || now == QStringLiteral("new"))
            << where.toStdString() << ": " << now.toStdString();
        seen.insert(now);
    }
    // Requiring both outcomes shows that some kills land before the new files take over and some
    // after.
    EXPECT_TRUE(seen.contains(QStringLiteral("old")));
    EXPECT_TRUE(seen.contains(QStringLiteral("new")));
}

// Two installations into one shared program folder, the second started while the first moves its files:
// the second refuses and touches nothing, the first ends as if it were alone.
TEST_F(InstallKill, ASecondInstallationWaitsForTheFirst)
{
    makeFolder();
    QProcess first, second;
    // With --pause the runner prints "moving" and then waits for a line on stdin, so the second
    // run starts while the first is mid-move.
    first.start(runner(), args() << QStringLiteral("--pause"));
    ASSERT_TRUE(first.waitForStarted(kStartMs));
    ASSERT_TRUE(first.waitForReadyRead(kStartMs));
    ASSERT_EQ(first.readAllStandardOutput().trimmed(), "moving");

    second.start(runner(), args());
    ASSERT_TRUE(second.waitForFinished(kStartMs));
    // The refusal exits with 1 and names the folder in its message.
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(second.readAllStandardOutput().trimmed()),
              QStringLiteral("Im Programmordner %1 wird gerade eine andere Aktualisierung installiert. Bitte versuchen "
                             "Sie es noch einmal, wenn sie abgeschlossen ist.")
                  .arg(m_dir->path()));

    // "go" releases the first run, which must end with "done" and the new files, as if it had run
    // alone.
    first.write("go\n");
    ASSERT_TRUE(first.waitForFinished(kStartMs));
    EXPECT_EQ(first.readAllStandardOutput().trimmed(), "done");
    EXPECT_EQ(state(), QStringLiteral("new"));
}
