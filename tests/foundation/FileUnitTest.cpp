#include "foundation/FileUnit.h"

#include "SyscallKill.h"
#include "TestSupport.h"
#include "platform/AppException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// f0 and f1 with old content; the unit replaces both and adds f2.
struct Folder
{
    ScratchDir dir;
    Folder()
    {
        writeFile(dir.file(QStringLiteral("f0")), "old 0");
        writeFile(dir.file(QStringLiteral("f1")), "old 1");
    }
    QString path() const { return dir.path(); }

    // "old", "new", or what mixes them.
    QString state() const
    {
        const QStringList names = entries(path());
        if (names == QStringList{QStringLiteral("f0"), QStringLiteral("f1")} &&
            readFile(dir.file(QStringLiteral("f0"))) == "old 0" && readFile(dir.file(QStringLiteral("f1"))) == "old 1")
            return QStringLiteral("old");
        if (names == QStringList{QStringLiteral("f0"), QStringLiteral("f1"), QStringLiteral("f2")} &&
            readFile(dir.file(QStringLiteral("f0"))) == "new 0" &&
            readFile(dir.file(QStringLiteral("f1"))) == "new 1" && readFile(dir.file(QStringLiteral("f2"))) == "new 2")
            return QStringLiteral("new");
        QString mixed;
        for (const QString &name : names)
            mixed += name + QLatin1Char('=') + QString::fromUtf8(readFile(dir.file(name))) + QLatin1Char(' ');
        return mixed;
    }
};

QString runner()
{
    return testBinaryDir() + QStringLiteral("/tests/foundation/zf_file_unit_runner");
}

// Stages f0..f2 in a unit of the folder with the moves the runner makes.
void stage(FileUnit &unit, const QString &folder)
{
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("f%1").arg(i);
        writeFile(unit.workFolder() + name, "new " + QByteArray::number(i));
        const QString dest = folder + name;
        if (QFileInfo::exists(dest)) {
            unit.addMove(dest, dest + QStringLiteral("$$$"));
            unit.addDrop(dest + QStringLiteral("$$$"));
        }
        unit.addMove(unit.workFolder() + name, dest);
    }
}

} // namespace

TEST(FileUnit, ReplacesTheFilesAndLeavesNothingBehind)
{
    Folder folder;
    {
        FileUnit unit(folder.path());
        stage(unit, folder.path());
        unit.plan();
        unit.apply();
        unit.commit();
        unit.finish();
    }
    EXPECT_EQ(folder.state(), QStringLiteral("new"));
}

TEST(FileUnit, AFailedMoveOrAnUnfinishedUnitPutsEverythingBack)
{
    for (const int failAt : {1, 2, 3, 5, -1}) {
        Folder folder;
        {
            FileUnit unit(folder.path());
            stage(unit, folder.path());
            int renames = 0;
            unit.setRename(
                [&](const QString &from, const QString &to) { return ++renames != failAt && QFile::rename(from, to); });
            unit.plan();
            if (failAt > 0) {
                EXPECT_THROW(unit.apply(), FileError) << failAt;
                EXPECT_TRUE(unit.undo());
            } else {
                unit.apply(); // and then dropped without commit: the destructor undoes it
            }
        }
        EXPECT_EQ(folder.state(), QStringLiteral("old")) << failAt;
    }
}

TEST(FileUnit, AUnitAtWorkIsNoOneElsesToRecover)
{
    Folder folder;
    FileUnit unit(folder.path());
    stage(unit, folder.path());
    unit.plan();
    unit.apply();
    EXPECT_TRUE(FileUnit::recover(folder.path(), [](const QString &) { return true; }).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(unit.workFolder() + QStringLiteral("journal")));
    EXPECT_TRUE(unit.undo());
    EXPECT_EQ(folder.state(), QStringLiteral("old"));
}

TEST(FileUnit, AJournalThatLeadsOutOfTheFolderOrIsNoFileIsNotFollowed)
{
    ScratchDir outside;
    writeFile(outside.file(QStringLiteral("victim")), "keep");
    Folder folder;
    const QString unit = folder.dir.file(QStringLiteral(".zf-unit-hostile"));
    ASSERT_TRUE(QDir().mkdir(unit));
    const QByteArray escape = QDir(folder.path()).relativeFilePath(outside.file(QStringLiteral("victim"))).toUtf8();
    const QList<QByteArray> lines{"move f0\t" + escape, "move " + escape + "\tf9", "drop " + escape,
                                  QByteArray("move /etc/hostname\tf9")};
    for (const QByteArray &line : lines) {
        writeFile(unit + QStringLiteral("/journal"), "zunderfeld file unit 1\nstate committed\n" + line + '\n');
        EXPECT_TRUE(FileUnit::recover(folder.path()).isEmpty()) << line.constData();
        EXPECT_EQ(readFile(outside.file(QStringLiteral("victim"))), "keep");
        EXPECT_EQ(readFile(folder.dir.file(QStringLiteral("f0"))), "old 0");
    }
    // A pipe or a link in the journal's place is not read (a pipe would hold the recovery for good).
    QFile::remove(unit + QStringLiteral("/journal"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(unit + QStringLiteral("/journal")).constData(), 0600), 0);
    EXPECT_TRUE(FileUnit::recover(folder.path()).isEmpty());
    QFile::remove(unit + QStringLiteral("/journal"));
    writeFile(outside.file(QStringLiteral("journal")), "zunderfeld file unit 1\nstate committed\ndrop f0\n");
    ASSERT_TRUE(QFile::link(outside.file(QStringLiteral("journal")), unit + QStringLiteral("/journal")));
    EXPECT_TRUE(FileUnit::recover(folder.path()).isEmpty());
    EXPECT_EQ(readFile(folder.dir.file(QStringLiteral("f0"))), "old 0");
    // Left for a person to look at; its lock is not left behind.
    EXPECT_TRUE(QFileInfo(unit).isDir());
    EXPECT_FALSE(QFileInfo::exists(unit + QStringLiteral(".lck")));
}

TEST(FileUnit, AKillAtAnyStepIsFinishedOrUndoneByTheNextOpening)
{
    if (!SyscallKill::available())
        GTEST_SKIP() << "strace is not available";
    const QList<SyscallKill::Point> points = [] {
        Folder probe;
        return SyscallKill::points(runner(), {probe.path(), QStringLiteral("3")}, SyscallKill::fileChanges());
    }();
    ASSERT_GE(points.size(), 8) << "the runner did not run to its end";
    QSet<QString> seen;
    for (const SyscallKill::Point &point : points) {
        Folder folder;
        const QString where = point.syscall + QLatin1Char('#') + QString::number(point.n);
        ASSERT_TRUE(SyscallKill::runKilledAt(runner(), {folder.path(), QStringLiteral("3")}, point))
            << where.toStdString();
        FileUnit::recover(folder.path());
        const QString state = folder.state();
        EXPECT_TRUE(state == QStringLiteral("old") || state == QStringLiteral("new"))
            << where.toStdString() << ": " << state.toStdString();
        seen.insert(state);
    }
    // Kills both before and after the unit holds.
    EXPECT_TRUE(seen.contains(QStringLiteral("old")));
    EXPECT_TRUE(seen.contains(QStringLiteral("new")));
}
