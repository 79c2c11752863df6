#include "foundation/PrivateTempDir.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

QString runner()
{
    return testBinaryDir() + QStringLiteral("/tests/foundation/zf_temp_dir_runner");
}

// A run of the program, started in a process of its own; its private temp folder.
QString startRun(QProcess &run, const QString &base)
{
    run.start(runner(), {base});
    if (!run.waitForStarted(kStartMs) || !run.waitForReadyRead(kStartMs))
        return QString();
    return QString::fromLocal8Bit(run.readAllStandardOutput().trimmed());
}

} // namespace

// A killed run leaves its private temp folder with the copies in it; the next start of this user
// removes it, but never the folder of a run that still lives, nor one that holds no run lock.
TEST(PrivateTempDir, ANewRunRemovesTheFoldersOfKilledRunsOnly)
{
    ScratchDir base;
    QProcess killed, alive;
    const QString killedFolder = startRun(killed, base.path());
    const QString aliveFolder = startRun(alive, base.path());
    ASSERT_FALSE(killedFolder.isEmpty());
    ASSERT_FALSE(aliveFolder.isEmpty());
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(kStartMs));
    ASSERT_TRUE(QFileInfo::exists(killedFolder + QStringLiteral("impdb.db")));
    const QString foreign = base.file(QStringLiteral("zunderfeld-abcdef"));
    ASSERT_TRUE(QDir().mkdir(foreign));

    const QString own = PrivateTempDir::create(base.path());
    EXPECT_FALSE(QFileInfo::exists(killedFolder));
    EXPECT_TRUE(QFileInfo::exists(aliveFolder + QStringLiteral("impdb.db")));
    EXPECT_TRUE(QFileInfo(foreign).isDir());
    EXPECT_TRUE(QFileInfo(own).isDir());

    alive.closeWriteChannel();
    ASSERT_TRUE(alive.waitForFinished(kStartMs));
    EXPECT_FALSE(QFileInfo::exists(aliveFolder));
    EXPECT_TRUE(PrivateTempDir::removeRecursively(own));
}
