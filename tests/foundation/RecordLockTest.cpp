/*
 * Tests Tdmod's named locks, which are files "<name>.lck" in the data folder, against a second
 * station that OtherStation runs as a separate process. That station replies "held", "failed" or
 * "released" and takes commands through send. The tests cover a held lock blocking others, a
 * killed holder's leftover file being taken over, and asking for a second name releasing the
 * first. They also check that ctx().lockName and ctx().lockFile follow the current lock, and that
 * anything other than a plain lock file at a lock's path counts as held.
 */
#include "OtherStation.h"
#include "TestSupport.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using Station = OtherStation;

TEST(RecordLock, SecondStationCannotTakeAHeldLock)
{
    DataFixture f;
    Tdmod &d = f.dmod();
    ASSERT_TRUE(d.AcquireLock(QStringLiteral("12")));
    EXPECT_TRUE(QFileInfo::exists(f.file(QStringLiteral("12.lck"))));

    Station other(f.dataDir(), QStringLiteral("12"));
    EXPECT_EQ(other.reply(), QStringLiteral("failed"));
    // The failed attempt must not have removed our file.
    EXPECT_TRUE(QFileInfo::exists(f.file(QStringLiteral("12.lck"))));

    d.ReleaseLock();
    EXPECT_FALSE(QFileInfo::exists(f.file(QStringLiteral("12.lck"))));
    other.send("acquire 12");
    EXPECT_EQ(other.reply(), QStringLiteral("held"));
    // Once the other station holds 12, our attempt fails and leaves lockName empty rather than
    // naming the lock we asked for.
    EXPECT_FALSE(d.AcquireLock(QStringLiteral("12")));
    EXPECT_TRUE(ctx().lockName.isEmpty());
}

TEST(RecordLock, LockOfAKilledStationIsTakenOver)
{
    DataFixture f;
    Tdmod &d = f.dmod();
    {
        Station other(f.dataDir(), QStringLiteral("SYSTEM"));
        ASSERT_EQ(other.reply(), QStringLiteral("held"));
        EXPECT_FALSE(d.AcquireLock(QStringLiteral("SYSTEM")));
        // Killing the process ends its hold, even though its file stays behind, as the next check
        // shows.
        other.kill();
    }
    // The killed station left its file behind; it is stale now.
    EXPECT_TRUE(QFileInfo::exists(f.file(QStringLiteral("SYSTEM.lck"))));
    EXPECT_TRUE(d.AcquireLock(QStringLiteral("SYSTEM")));
    EXPECT_EQ(ctx().lockName, QStringLiteral("SYSTEM"));
}

TEST(RecordLock, StaleFileIsReplaced)
{
    DataFixture f;
    Tdmod &d = f.dmod();
    QFile stale(f.file(QStringLiteral("5.lck")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("left over");
    stale.close();
    EXPECT_TRUE(d.AcquireLock(QStringLiteral("5")));
    // Taking over a stale file leaves it empty; the old content is gone.
    EXPECT_EQ(QFileInfo(f.file(QStringLiteral("5.lck"))).size(), 0);
}

TEST(RecordLock, SecondNameReleasesTheFirstEvenWhenItFails)
{
    DataFixture f;
    Tdmod &d = f.dmod();
    Station other(f.dataDir(), QStringLiteral("2"));
    ASSERT_EQ(other.reply(), QStringLiteral("held"));

    ASSERT_TRUE(d.AcquireLock(QStringLiteral("1")));
    const int fd = ctx().lockFile;
    // Asking again for the lock already held keeps the same descriptor in ctx().lockFile.
    EXPECT_TRUE(d.AcquireLock(QStringLiteral("1"))); // already held: nothing touched
    EXPECT_EQ(ctx().lockFile, fd);

    // Asking for "2", which is held elsewhere, drops "1" first, so afterwards no lock is held,
    // 1.lck is gone and the other station can take "1".
    EXPECT_FALSE(d.AcquireLock(QStringLiteral("2")));
    EXPECT_TRUE(ctx().lockName.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(f.file(QStringLiteral("1.lck"))));
    other.send("acquire 1");
    EXPECT_EQ(other.reply(), QStringLiteral("held"));
}

TEST(RecordLock, ReleaseWithoutLockAndUnwritableFolder)
{
    DataFixture f;
    Tdmod &d = f.dmod();
    d.ReleaseLock(); // nothing held: nothing happens
    EXPECT_TRUE(ctx().lockName.isEmpty());

    ctx().dataDir = f.file(QStringLiteral("no-such-folder/"));
    // A data folder that does not exist makes the attempt fail without raising and without setting
    // lockName.
    EXPECT_FALSE(d.AcquireLock(QStringLiteral("4")));
    EXPECT_TRUE(ctx().lockName.isEmpty());
}

// The data folder is written by other users: what stands under a lock's name other than a lock file (a
// link to a file elsewhere, a second name of another file, a pipe, a folder) counts as a lock that
// someone else holds, and is neither emptied nor waited for.
TEST(RecordLock, WhatIsNoLockFileCountsAsHeldAndStaysAsItIs)
{
    DataFixture f;
    Tdmod &d = f.dmod();
    ScratchDir outside;
    const QString victim = outside.file(QStringLiteral("victim"));
    const QString lock = f.file(QStringLiteral("2.lck"));
    // Each entry creates one kind of non-regular entry at the lock's path and reports whether that
    // worked.
    const QList<std::pair<const char *, std::function<bool()>>> places{
        {"a link", [&] { return QFile::link(victim, lock); }},
        {"a second name", [&] { return ::link(QFile::encodeName(victim), QFile::encodeName(lock)) == 0; }},
        {"a pipe", [&] { return ::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0; }},
        {"a folder", [&] { return QDir().mkdir(lock); }},
    };
    for (const auto &[what, make] : places) {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
        file.close();
        ASSERT_TRUE(make()) << what;
        EXPECT_FALSE(d.AcquireLock(QStringLiteral("2"))) << what;
        EXPECT_TRUE(ctx().lockName.isEmpty()) << what;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The victim outside the data folder still holds its content, so nothing was truncated
        // through the link or the second name.
        EXPECT_EQ(file.readAll(), "keep") << what;
        file.close();
        // remove clears links, second names and pipes, and rmdir clears the folder.
        ASSERT_TRUE(QFile::remove(lock) || QDir().rmdir(lock)) << what;
    }
    // Once the path is clear, the same name can be locked normally.
    EXPECT_TRUE(d.AcquireLock(QStringLiteral("2")));
}
