#include "admin/SingleInstance.h"

#include "AdminFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(SingleInstance, ASecondStartHandsOverAndEnds)
{
    const QString key = QStringLiteral("zf-test-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance first(key);
    ASSERT_TRUE(first.start({QStringLiteral("erste")}));
    QSignalSpy spy(&first, &SingleInstance::activationRequested);

    SingleInstance second(key);
    EXPECT_FALSE(second.start({QStringLiteral("zweite"), QStringLiteral("-x")}));
    ASSERT_TRUE(spy.wait(kStartMs));
    EXPECT_EQ(spy.at(0).at(0).toStringList(), QStringList({QStringLiteral("zweite"), QStringLiteral("-x")}));
}

TEST(SingleInstance, AStaleSocketFromADeadProgramIsTakenOver)
{
    const QString key = QStringLiteral("zf-test-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        // A server that went away without removing its socket file.
        QLocalServer dead;
        dead.setSocketOptions(QLocalServer::UserAccessOption);
        ASSERT_TRUE(dead.listen(key));
        dead.close();
    }
    SingleInstance first(key);
    EXPECT_TRUE(first.start({}));
    SingleInstance second(key);
    EXPECT_FALSE(second.start({}));
}

TEST(SingleInstance, TheSocketLiesInTheUsersPrivateFolder)
{
    const QFileInfo folder(QFileInfo(SingleInstance::defaultKey()).path());
    EXPECT_EQ(folder.ownerId(), ::getuid());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

} // namespace

namespace {

// Connects the probe to a started program's socket once it answers.
bool connectWhenListening(QLocalSocket &probe, const QString &socket)
{
    return QTest::qWaitFor(
        [&] {
            probe.connectToServer(socket);
            return probe.waitForConnected(50);
        },
        kStartMs);
}

// The program itself: a second start on the same computer ends at once with exit code 0, and the
// first one keeps running.
TEST(SingleInstance, SecondStartOfTheProgramEndsAtOnce)
{
    ProgramFolder folder;
    const QString program = folder.file(QStringLiteral("zunderfeld"));
    ASSERT_TRUE(QFile::copy(testBinaryDir() + QStringLiteral("/src/app/zunderfeld"), program));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A private runtime folder for this test's two starts; the temp folder of the program that is ended
    // by a signal stays behind, here in the scratch folder.
    ScratchDir runtime;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("TMPDIR"), folder.progDir());

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(kStartMs));
    // Running once its socket answers.
    QLocalSocket probe;
    ASSERT_TRUE(connectWhenListening(probe, runtime.file(QStringLiteral("zunderfeld-instance"))));
    probe.disconnectFromServer();

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(kStartMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    first.waitForFinished(5000);
    // Only the first start wrote a log row.
    EXPECT_EQ(folder.strings(QStringLiteral("select count(*) from log where event='Start'")),
              QStringList{QStringLiteral("1")});
}

} // namespace

// A start in a session without a runtime folder prints nothing on the console: Qt's own diagnostics go
// to the diagnostics log, the runtime folder is made privately without a warning.
TEST(QuietStart, TheProgramStartsWithoutAWordOnTheConsole)
{
    ProgramFolder folder;
    const QString program = folder.file(QStringLiteral("zunderfeld"));
    ASSERT_TRUE(QFile::copy(testBinaryDir() + QStringLiteral("/src/app/zunderfeld"), program));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.insert(QStringLiteral("TMPDIR"), folder.progDir());
    ScratchDir cache;
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());

    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(program, {});
    ASSERT_TRUE(run.waitForStarted(kStartMs));
    // Running once its socket in the runtime folder it made answers.
    const QString runtime = folder.progDir() + QStringLiteral("runtime-%1/").arg(::geteuid());
    QLocalSocket probe;
    ASSERT_TRUE(connectWhenListening(probe, runtime + QStringLiteral("zunderfeld-instance")))
        << run.readAll().toStdString();
    probe.disconnectFromServer();
    QThread::msleep(500);
    const QByteArray printed = run.readAll();
    run.kill();
    run.waitForFinished(5000);
    EXPECT_EQ(printed, QByteArray());
    EXPECT_EQ(QFileInfo(runtime).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_TRUE(QFileInfo::exists(cache.file(QStringLiteral("zunderfeld/zunderfeld-diagnose.log"))));
}
