/*
 * Tests SaveTargetPath, which turns a path chosen in a save dialog into the path that will
 * actually be written. Links are followed to the end of their chain. Relative link targets resolve
 * from the link's own folder, and ".." is resolved. A target that does not exist yet is accepted
 * under its new name. A target that is not a regular file, or links that loop, raises FileError.
 * Its German message names the path as chosen and the reason.
 */
#include "foundation/SaveTarget.h"

#include "TestSupport.h"
#include "platform/AppException.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

// What a save dialog returned is written where its links lead, and only into a regular file or under a
// new name. (Through the backup and the exports: their tests.)
TEST(SaveTarget, FollowsLinksToARegularFileOrANewName)
{
    ScratchDir dir;
    const QString file = dir.file(QStringLiteral("sicherung.zdb"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ablage")));
    // The link stores the bare relative name, so resolving must start from the link's folder
    // rather than the working directory.
    ASSERT_EQ(::symlink("sicherung.zdb", QFile::encodeName(dir.file(QStringLiteral("relativ.zdb"))).constData()), 0);
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("relativ.zdb")), dir.file(QStringLiteral("kette.zdb"))));
    // The link points at a name that does not exist yet inside an existing folder; the expected
    // result is that new path, not the link itself.
    ASSERT_EQ(::symlink("ablage/neu.zdb", QFile::encodeName(dir.file(QStringLiteral("ins-leere.zdb"))).constData()), 0);
    const QList<std::pair<QString, QString>> cases = {
        {file, file},
        {dir.file(QStringLiteral("neu.zdb")), dir.file(QStringLiteral("neu.zdb"))},
        {dir.file(QStringLiteral("relativ.zdb")), file},
        {dir.file(QStringLiteral("kette.zdb")), file},
        {dir.file(QStringLiteral("ins-leere.zdb")), dir.file(QStringLiteral("ablage/neu.zdb"))},
        {dir.file(QStringLiteral("ablage/../sicherung.zdb")), file},
    };
    for (const auto &[chosen, written] : cases)
        EXPECT_EQ(SaveTargetPath(chosen), written) << chosen.toStdString();
}

TEST(SaveTarget, RefusesDevicesFifosFoldersAndCircles)
{
    ScratchDir dir;
    const QString fifo = dir.file(QStringLiteral("fifo.zdb"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString null = dir.file(QStringLiteral("null.zdb"));
    // A link to /dev/null covers a device reached through a link; the message then names the
    // link's target.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), null));
    const QString toFifo = dir.file(QStringLiteral("zur-fifo.zdb"));
    ASSERT_TRUE(QFile::link(fifo, toFifo));
    const QString folder = dir.file(QStringLiteral("ordner.zdb"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ordner.zdb")));
    const QString circle = dir.file(QStringLiteral("kreis.zdb"));
    // Each link is created before its own target exists, and together the two point at each other,
    // forming the loop.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("kreis2.zdb")), circle));
    ASSERT_TRUE(QFile::link(circle, dir.file(QStringLiteral("kreis2.zdb"))));
    const QList<std::pair<QString, QString>> cases = {
        {fifo, QStringLiteral("sie keine gewöhnliche Datei ist, sondern eine Pipe (FIFO).")},
        {null, QStringLiteral("sie auf /dev/null verweist, und das ist keine gewöhnliche Datei, sondern ein Gerät.")},
        {toFifo, QStringLiteral("sie auf ") + fifo +
                     QStringLiteral(" verweist, und das ist keine gewöhnliche Datei, sondern eine Pipe (FIFO).")},
        {folder, QStringLiteral("sie keine gewöhnliche Datei ist, sondern ein Ordner.")},
        {circle, QStringLiteral("ihre Verweise im Kreis führen.")},
    };
    for (const auto &[chosen, reason] : cases) {
        try {
            SaveTargetPath(chosen);
            // Reaching this line means nothing was thrown, so the case fails. A FileError with the
            // wrong text fails in the catch instead, and any other exception type escapes and
            // fails the test.
            ADD_FAILURE() << "accepted: " << chosen.toStdString();
        } catch (const FileError &e) {
            // The message quotes the path as chosen, not as resolved; for the link to the FIFO,
            // the reason names the FIFO it leads to.
            EXPECT_EQ(e.message(), QStringLiteral("Die Datei ") + chosen +
                                       QStringLiteral(" wird nicht geschrieben, weil ") + reason);
        }
    }
    // Confirms that /dev/null is a character device here, so the device wording expected above
    // holds on this machine.
    struct stat st;
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}
