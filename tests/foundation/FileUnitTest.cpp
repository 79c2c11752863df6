#include "foundation/FileUnit.h"

#include "SyscallKill.h"
#include "TestSupport.h"
#include "platform/AppException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Kind = FileUnit::Kind;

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

// A unit of the kind whose files have all moved and that was then cut short: its journal says planned.
QString leaveApplied(const Folder &folder, Kind kind)
{
    FileUnit unit(folder.path(), kind);
    stage(unit, folder.path());
    unit.plan();
    unit.apply();
    unit.abandon();
    return unit.name();
}

} // namespace

TEST(FileUnit, ReplacesTheFilesAndLeavesNothingBehind)
{
    Folder folder;
    {
        FileUnit unit(folder.path(), Kind::Install);
        stage(unit, folder.path());
        unit.plan();
        unit.apply();
        unit.commit();
        unit.verify();
        unit.finish();
    }
    EXPECT_EQ(folder.state(), QStringLiteral("new"));
}

TEST(FileUnit, AFailedMoveOrAnUnfinishedUnitPutsEverythingBack)
{
    for (const int failAt : {1, 2, 3, 5, -1}) {
        Folder folder;
        {
            FileUnit unit(folder.path(), Kind::Install);
            stage(unit, folder.path());
            int renames = 0;
            unit.setMoveCheck([&](const QString &, const QString &) { return ++renames != failAt; });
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
    FileUnit unit(folder.path(), Kind::Install);
    stage(unit, folder.path());
    unit.plan();
    unit.apply();
    EXPECT_TRUE(FileUnit::recover(folder.path(), Kind::Install, [](const QString &) { return true; }).isEmpty());
    EXPECT_TRUE(FileUnit::isAnyAtWork(folder.path(), Kind::Install));
    EXPECT_FALSE(FileUnit::isAnyAtWork(folder.path(), Kind::Install, unit.name()));
    EXPECT_FALSE(FileUnit::isAnyAtWork(folder.path(), Kind::Restore));
    EXPECT_TRUE(QFileInfo::exists(unit.workFolder() + QStringLiteral("journal")));
    EXPECT_TRUE(unit.undo());
    EXPECT_EQ(folder.state(), QStringLiteral("old"));
}

// Another process removes the unit's lock file (a dot file in a shared folder) while the unit holds:
// the next opening still leaves the unit to its holder, and the holder notices before it commits.
TEST(FileUnit, AUnitWhoseLockFileIsRemovedIsNotHandedOver)
{
    Folder folder;
    QProcess holder;
    holder.start(runner(), {folder.path(), QStringLiteral("3"), QStringLiteral("--pause")});
    ASSERT_TRUE(holder.waitForStarted(kStartMs));
    ASSERT_TRUE(holder.waitForReadyRead(kStartMs)) << holder.readAllStandardError().toStdString();
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), "applied");

    const QStringList units = QDir(folder.path()).entryList({QStringLiteral(".zf-unit-*")}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(units.size(), 1);
    ASSERT_TRUE(QFile::remove(folder.dir.file(units.first() + QStringLiteral("/lock"))));
    EXPECT_TRUE(FileUnit::recover(folder.path(), Kind::Install).isEmpty());
    // What the holder moved stays where it put it.
    EXPECT_EQ(readFile(folder.dir.file(QStringLiteral("f2"))), "new 2");
    EXPECT_EQ(readFile(folder.dir.file(QStringLiteral("f0$$$"))), "old 0");

    holder.write("go\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(kStartMs));
    EXPECT_EQ(holder.exitCode(), 1);
    EXPECT_TRUE(holder.readAllStandardError().contains("von außen gelöscht oder ersetzt"));
    EXPECT_EQ(folder.state(), QStringLiteral("old"));
}

// A folder holds the data set and the program (the data folder inside the program folder): a restore
// is the data set's opener's to finish or undo, an installation the launcher's, and a unit of the
// journal's first version, which only restores wrote where a data set lies, the data set's.
TEST(FileUnit, EachOpenerRecoversOnlyItsOwnKind)
{
    for (const Kind kind : {Kind::Restore, Kind::Install}) {
        const Kind other = kind == Kind::Restore ? Kind::Install : Kind::Restore;
        Folder folder;
        const QString name = leaveApplied(folder, kind);
        EXPECT_TRUE(FileUnit::recover(folder.path(), other, [](const QString &) { return true; }).isEmpty());
        EXPECT_TRUE(QFileInfo(folder.dir.file(name)).isDir());
        EXPECT_EQ(readFile(folder.dir.file(QStringLiteral("f2"))), "new 2");
        EXPECT_EQ(FileUnit::recover(folder.path(), kind), QStringList{name});
        EXPECT_EQ(folder.state(), QStringLiteral("old"));
    }

    Folder folder;
    const QString legacy = folder.dir.file(QStringLiteral(".zf-unit-first"));
    ASSERT_TRUE(QDir().mkdir(legacy));
    writeFile(legacy + QStringLiteral(".lck"), QByteArray());
    ASSERT_TRUE(QFile::rename(folder.dir.file(QStringLiteral("f0")), folder.dir.file(QStringLiteral("f0$$$"))));
    writeFile(legacy + QStringLiteral("/journal"), "zunderfeld file unit 1\nstate planned\nmove f0\tf0$$$\n");
    EXPECT_TRUE(FileUnit::recover(folder.path(), Kind::Install).isEmpty());
    EXPECT_EQ(FileUnit::recover(folder.path(), Kind::Restore), QStringList{QStringLiteral(".zf-unit-first")});
    EXPECT_EQ(folder.state(), QStringLiteral("old"));
}

// Whatever a journal in a shared folder says, and whatever links stand in the folder, its recovery
// changes nothing outside the folder and nothing that it would reach only through a link.
TEST(FileUnit, AJournalNeverLeadsOutOfTheFolder)
{
    struct Case
    {
        const char *state;
        QByteArray lines;
    };
    const QList<Case> cases{
        {"committed", "drop lnk/victim\n"},
        {"planned", "move stolen\tlnk/victim\n"},
        {"planned", "mkdir lnk/sub\n"},
        {"planned", "move lnk/gone\tf0\n"},
        {"committed", "drop ../outside/victim\n"},
        {"planned", "move f0\t../outside/victim\n"},
        {"committed", "drop /etc/hostname\n"},
    };
    for (const Case &c : cases) {
        ScratchDir root;
        const QString outside = root.file(QStringLiteral("outside"));
        const QString data = root.file(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/sub")));
        ASSERT_TRUE(QDir().mkpath(data));
        writeFile(outside + QStringLiteral("/victim"), "keep");
        writeFile(data + QStringLiteral("/f0"), "old 0");
        ASSERT_TRUE(QFile::link(outside, data + QStringLiteral("/lnk")));
        const QString unit = data + QStringLiteral("/.zf-unit-hostile");
        ASSERT_TRUE(QDir().mkdir(unit));
        writeFile(unit + QStringLiteral("/lock"), QByteArray());
        writeFile(unit + QStringLiteral("/journal"),
                  QByteArray("zunderfeld file unit 2\nkind install\nstate ") + c.state + '\n' + c.lines);
        const std::string what = std::string(c.state) + ": " + c.lines.constData();

        EXPECT_TRUE(FileUnit::recover(data, Kind::Install, [](const QString &) { return false; }).isEmpty()) << what;
        EXPECT_EQ(readFile(outside + QStringLiteral("/victim")), "keep") << what;
        EXPECT_TRUE(QFileInfo(outside + QStringLiteral("/sub")).isDir()) << what;
        EXPECT_EQ(readFile(data + QStringLiteral("/f0")), "old 0") << what;
        // Left for a person to look at.
        EXPECT_TRUE(QFileInfo(unit + QStringLiteral("/journal")).isFile()) << what;
    }
}

// What stands in the place of a unit's work folder, its lock or its journal is not followed: a link or
// a pipe is neither read, nor emptied, nor waited for.
TEST(FileUnit, NoLinkOrPipeInAUnitsPlaceIsFollowed)
{
    ScratchDir root;
    const QString outside = root.file(QStringLiteral("outside"));
    const QString data = root.file(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(data));
    writeFile(data + QStringLiteral("/f0"), "old 0");
    const QByteArray journal = "zunderfeld file unit 2\nkind install\nstate committed\ndrop f0\n";

    // The work folder is a link to a folder outside that holds a lock and a journal.
    writeFile(outside + QStringLiteral("/lock"), "outside lock");
    writeFile(outside + QStringLiteral("/journal"), journal);
    ASSERT_TRUE(QFile::link(outside, data + QStringLiteral("/.zf-unit-link")));
    // The lock file and the journal of a unit are links to files outside.
    const QString unit = data + QStringLiteral("/.zf-unit-inner");
    ASSERT_TRUE(QDir().mkdir(unit));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/lock"), unit + QStringLiteral("/lock")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/journal"), unit + QStringLiteral("/journal")));
    // The lock beside a unit of the journal's first version is a link to a file outside.
    const QString legacy = data + QStringLiteral("/.zf-unit-first");
    ASSERT_TRUE(QDir().mkdir(legacy));
    writeFile(legacy + QStringLiteral("/journal"), "zunderfeld file unit 1\nstate committed\ndrop f0\n");
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/lock"), legacy + QStringLiteral(".lck")));
    // A pipe as the journal of a third (a pipe would hold the recovery for good).
    const QString piped = data + QStringLiteral("/.zf-unit-piped");
    ASSERT_TRUE(QDir().mkdir(piped));
    writeFile(piped + QStringLiteral("/lock"), QByteArray());
    ASSERT_EQ(::mkfifo(QFile::encodeName(piped + QStringLiteral("/journal")).constData(), 0600), 0);

    EXPECT_TRUE(FileUnit::recover(data, Kind::Install).isEmpty());
    EXPECT_TRUE(FileUnit::recover(data, Kind::Restore).isEmpty());
    EXPECT_FALSE(FileUnit::isAnyAtWork(data));
    EXPECT_EQ(readFile(data + QStringLiteral("/f0")), "old 0");
    EXPECT_EQ(readFile(outside + QStringLiteral("/lock")), "outside lock");
    EXPECT_EQ(readFile(outside + QStringLiteral("/journal")), journal);
    EXPECT_TRUE(QFileInfo(piped).isDir());
    EXPECT_TRUE(QFileInfo(unit).isDir());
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
        FileUnit::recover(folder.path(), Kind::Install);
        const QString state = folder.state();
        EXPECT_TRUE(state == QStringLiteral("old") || state == QStringLiteral("new"))
            << where.toStdString() << ": " << state.toStdString();
        seen.insert(state);
    }
    // Kills both before and after the unit holds.
    EXPECT_TRUE(seen.contains(QStringLiteral("old")));
    EXPECT_TRUE(seen.contains(QStringLiteral("new")));
}

// A recovery is killed too (the next start after a power cut may meet another): whatever it had done,
// the recovery after it leaves the old files or the new ones and nothing of the unit.
TEST(FileUnit, AKilledRecoveryIsTakenUpByTheNext)
{
    if (!SyscallKill::available())
        GTEST_SKIP() << "strace is not available";
    const QStringList unit{QStringLiteral("3")}, recovery{QStringLiteral("--recover")};
    // Cut short once the files have moved (to be undone), and once the journal said committed (to be
    // finished): the last rename before the unit commits, and the first after.
    const QList<SyscallKill::Point> runPoints = [&] {
        Folder probe;
        return SyscallKill::points(runner(), QStringList{probe.path()} + unit, {QStringLiteral("renameat")});
    }();
    ASSERT_GE(runPoints.size(), 6);
    const int commitRename = int(runPoints.size()) - 1; // the journal's last replacement
    for (const int at : {commitRename - 1, commitRename + 1}) {
        const SyscallKill::Point cut{QStringLiteral("renameat"), at};
        const QList<SyscallKill::Point> points = [&] {
            Folder probe;
            SyscallKill::runKilledAt(runner(), QStringList{probe.path()} + unit, cut);
            return SyscallKill::points(runner(), QStringList{probe.path()} + recovery, SyscallKill::fileChanges());
        }();
        ASSERT_GE(points.size(), 3) << at;
        for (const SyscallKill::Point &point : points) {
            Folder folder;
            SyscallKill::runKilledAt(runner(), QStringList{folder.path()} + unit, cut);
            const QString where =
                QString::number(at) + QLatin1Char(' ') + point.syscall + QLatin1Char('#') + QString::number(point.n);
            ASSERT_TRUE(SyscallKill::runKilledAt(runner(), QStringList{folder.path()} + recovery, point))
                << where.toStdString();
            FileUnit::recover(folder.path(), Kind::Install);
            const QString state = folder.state();
            EXPECT_EQ(state, at < commitRename ? QStringLiteral("old") : QStringLiteral("new")) << where.toStdString();
        }
    }
}
