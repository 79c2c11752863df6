/*
 * Tests Tdmod::ShutDown, which closes DB and DBTe, releases the lock, removes the files directly
 * inside the process's own temp folder and ends the process. The fixture replaces ProcessExit's
 * handler with one that throws ExitCalled, so ShutDown hands control back to the test through an
 * exception instead of exiting. shutDownEnds reports whether that exit was reached, and TearDown
 * clears the handler. The death test, run without a handler, shows the real exit with code 1.
 */
#include "TestSupport.h"
#include "foundation/PrivateTempDir.h"
#include "foundation/ProcessExit.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

struct ExitCalled
{
    int code;
};

class ShutDownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Throwing unwinds out of ShutDown at the point of exit, so nothing after the exit call
        // runs, just as in the real process.
        ProcessExit::setHandler([](int code) { throw ExitCalled{code}; });
    }
    void TearDown() override { ProcessExit::setHandler(nullptr); }

    void touch(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    bool shutDownEnds(Tdmod &d)
    {
        try {
            d.ShutDown();
        } catch (const ExitCalled &) {
            return true;
        }
        return false;
    }
};

} // namespace

TEST_F(ShutDownTest, ClosesEverythingAndRemovesTheFilesOfTheOwnTempFolder)
{
    DataFixture f;
    Tdmod &d = f.dmod();
    ScratchDir base;
    // The returned path ends in a separator, so file names are appended to it directly.
    ctx().tempDir = PrivateTempDir::create(base.path());
    ASSERT_FALSE(ctx().tempDir.isEmpty());
    touch(ctx().tempDir + QStringLiteral("clip.swf"));
    // A hidden file must be removed too, or the folder could not be deleted afterwards.
    touch(ctx().tempDir + QStringLiteral(".hidden"));
    d.DB.connect();
    ASSERT_TRUE(d.OpenResultsDB(QStringLiteral("1"), false, true, false));
    ASSERT_TRUE(d.AcquireLock(QStringLiteral("1")));

    EXPECT_TRUE(shutDownEnds(d));
    EXPECT_FALSE(d.DB.connected());
    EXPECT_FALSE(d.DBTe.connected());
    EXPECT_TRUE(ctx().lockName.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(f.file(QStringLiteral("1.lck"))));
    EXPECT_FALSE(QFileInfo::exists(ctx().tempDir));
}

TEST_F(ShutDownTest, SubfolderKeepsTheTempFolder)
{
    DataFixture f;
    ScratchDir base;
    ctx().tempDir = PrivateTempDir::create(base.path());
    touch(ctx().tempDir + QStringLiteral("a.tmp"));
    // A subfolder is not descended into: its file remains, and so the temp folder itself stays.
    QDir().mkdir(ctx().tempDir + QStringLiteral("sub"));
    touch(ctx().tempDir + QStringLiteral("sub/b.tmp"));

    EXPECT_TRUE(shutDownEnds(f.dmod()));
    EXPECT_FALSE(QFileInfo::exists(ctx().tempDir + QStringLiteral("a.tmp")));
    EXPECT_TRUE(QFileInfo::exists(ctx().tempDir + QStringLiteral("sub/b.tmp")));
}

TEST_F(ShutDownTest, DeletesNothingOutsideTheOwnTempFolder)
{
    DataFixture f;
    ScratchDir foreign;
    touch(foreign.file(QStringLiteral("keep.txt")));
    // An empty path, a foreign folder, a relative path and the root are each not a folder made by
    // PrivateTempDir. ShutDown must still reach the exit while deleting nothing from any of them.
    for (const QString &temp : {QString(), foreign.path(), QStringLiteral("relative/"), QStringLiteral("/")}) {
        ctx().tempDir = temp;
        EXPECT_TRUE(shutDownEnds(f.dmod()));
    }
    EXPECT_TRUE(QFileInfo::exists(foreign.file(QStringLiteral("keep.txt"))));
    EXPECT_TRUE(QFileInfo::exists(f.file(QStringLiteral("data.db"))));
}

TEST_F(ShutDownTest, EndsWithNothingOpenAndTheTempFolderGone)
{
    DataFixture f;
    // A temp folder that does not exist must not keep ShutDown from reaching the exit.
    ctx().tempDir = f.file(QStringLiteral("gone/"));
    EXPECT_TRUE(shutDownEnds(f.dmod()));
}

TEST(ShutDownDeathTest, EndsTheProcessAtOnce)
{
    // The threadsafe style re-runs the test binary for the child process instead of forking the
    // current one, so the child starts from a clean state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without a handler, ShutDown ends the process with code 1; the empty pattern accepts any
    // output on stderr.
    EXPECT_EXIT(
        {
            DataFixture f;
            f.dmod().ShutDown();
        },
        ::testing::ExitedWithCode(1), "");
}
