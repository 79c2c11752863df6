#include "admin/SingleInstance.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QSignalSpy>
#include <QUuid>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(SingleInstance, ASecondStartHandsOverAndEnds)
{
    const QString key = QStringLiteral("zf-test-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance first(key);
    ASSERT_TRUE(first.start({QStringLiteral("erste")}));
    QSignalSpy spy(&first, &SingleInstance::activationRequested);

    SingleInstance second(key);
    EXPECT_FALSE(second.start({QStringLiteral("zweite"), QStringLiteral("-x")}));
    ASSERT_TRUE(spy.wait(3000));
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

TEST(SingleInstance, TheNameBelongsToTheUser)
{
    EXPECT_TRUE(SingleInstance::defaultKey().endsWith(QString::number(::getuid())));
}

} // namespace
