/*
 * Checks that NewGuidId returns 32 upper-case hex digits that differ on each call. Also checks
 * that IsRemoteSession decides, from a given environment's DISPLAY and XRDP_SESSION, whether the
 * session is remote.
 */
#include "foundation/Guid.h"

#include "TestSupport.h"
#include "foundation/RemoteSession.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

TEST(NewGuidId, ThirtyTwoUpperCaseHexDigitsNewEveryTime)
{
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{32}$"));
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString id = NewGuidId();
        ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // Every id went into the set, so a size of 2000 shows that no two calls repeated an id.
    EXPECT_EQ(seen.size(), 2000);
}

TEST(IsRemoteSession, ReadsTheSessionsEnvironment)
{
    struct Case
    {
        const char *display;
        const char *xrdp;
        bool remote;
    };
    // A display with no host before the colon, a unix socket or a path counts as local, and a host
    // name counts as remote. XRDP_SESSION makes a session remote only when it is not empty.
    const Case cases[] = {
        {nullptr, nullptr, false},
        {":0", nullptr, false},
        {":1.0", nullptr, false},
        {"unix:0", nullptr, false},
        {"/private/tmp/com.apple.launchd.Xy/org.xquartz:0", nullptr, false},
        {"localhost:10.0", nullptr, true}, // ssh X forwarding
        {"schule-server:0", nullptr, true},
        {":10", "1", true}, // xrdp
        {":10", "", false},
    };
    for (const Case &c : cases) {
        QProcessEnvironment env;
        if (c.display)
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        if (c.xrdp)
            env.insert(QStringLiteral("XRDP_SESSION"), QString::fromLatin1(c.xrdp));
        EXPECT_EQ(IsRemoteSession(env), c.remote) << (c.display ? c.display : "(no DISPLAY)");
    }
}
