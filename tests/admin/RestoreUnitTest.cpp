/*
 * Tests restoring a backup into a data set. The constructor writes a backup holding Anna and
 * Jonas, and makeLocal builds a local data set holding Mia, Lena and a second Anna; the tests call
 * makeLocal again before each case. answersByGuid reads every child's result file and describe
 * flattens the result to text, so a data set's state before and after can be compared as one
 * string. The restore runs in this process through restore, or in the runner binary with
 * runnerArgs. Cases cover children held by another station, restores killed at every file change,
 * where row ids come from, and stations being locked out while a restore unit is open.
 */
#include "BackupFixture.h"
#include "OtherStation.h"
#include "SyscallKill.h"
#include "admin/BackupFile.h"
#include "admin/BackupRestore.h"
#include "foundation/FileUnit.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

namespace {

// Guids of the children; Anna's is in the backup and in the local data set, so a merge of Anna
// meets a local child with the same guid, while Jonas exists only in the backup.
const QString kAnna = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
const QString kJonas = QStringLiteral("33333333333333333333333333333333");
const QString kMia = QStringLiteral("11111111111111111111111111111111");
const QString kLena = QStringLiteral("22222222222222222222222222222222");

QString runner()
{
    // The binary started as a separate process by the kill test, so that it can be stopped at any
    // system call.
    return testBinaryDir() + QStringLiteral("/tests/admin/zf_restore_runner");
}

// Every child's answers by guid, as its result file holds them; a row that names another child's id, or
// a missing file, shows.
using Answers = QMap<QString, QStringList>;
Answers answersByGuid(const Installation &in)
{
    Answers answers;
    for (const QString &row : in.mainRows(QStringLiteral("select id, guid from student order by id"))) {
        const QString id = row.section(QLatin1Char('|'), 0, 0);
        const QString file = in.path(QStringLiteral("result") + id + QStringLiteral(".db"));
        // Keyed by guid rather than id, since a restore may give a child another id; two children
        // with one guid append to the same list.
        QStringList &list = answers[row.section(QLatin1Char('|'), 1)];
        if (!QFile::exists(file)) {
            list << QStringLiteral("<no file>");
            continue;
        }
        for (const QString &r : Installation::rows(
                 file, QStringLiteral("select studentid,slot,subtest,step,answer,correct from ergebnis order by "
                                      "slot,subtest,step"))) {
            const QString owner = r.section(QLatin1Char('|'), 0, 0);
            // A row shows as slot|subtest|step|answer|correct; one whose studentid is not the
            // file's child gets a "foreign <id>" prefix, so a misplaced file changes the
            // description.
            list << (owner == id ? QString() : QStringLiteral("foreign ") + owner + QLatin1Char(' ')) +
                        r.section(QLatin1Char('|'), 1);
        }
    }
    return answers;
}

QString describe(const Answers &answers)
{
    QString text;
    for (auto it = answers.cbegin(); it != answers.cend(); ++it)
        text += it.key().left(4) + QStringLiteral(": ") + it.value().join(QLatin1Char(' ')) + QLatin1Char('\n');
    return text;
}

QStringList answers(int step0, int count)
{
    QStringList rows;
    for (int i = 0; i < count; ++i)
        rows << QStringLiteral("1,1,%1,%2,1").arg(step0 + i).arg(i % 3);
    return rows;
}

// A backup with Anna and Jonas, and a data set with Mia (nine answers), Lena and a local Anna.
class RestoreUnit : public ::testing::Test
{
protected:
    RestoreUnit()
    {
        {
            // The source installation lives in its own scope, so it is gone before makeLocal
            // builds the data set that the tests work on.
            Installation source;
            source.addResults(source.addChild(QStringLiteral("Anna"), QStringLiteral("Zorn"), kAnna), answers(1, 2),
                              QStringList{QStringLiteral("'2024-03-05 10:11:12.345',1,1,4,0")});
            source.addResults(source.addChild(QStringLiteral("Jonas"), QStringLiteral("Kern"), kJonas), answers(1, 4),
                              std::nullopt);
            BackupFile::write(source.data.dmod(), m_zdb, nullptr);
        }
        makeLocal();
    }

    void makeLocal()
    {
        // Resets before emplacing, so the previous installation is torn down before a fresh one is
        // built and every case starts from the same data.
        in.reset();
        in.emplace();
        m_mia = in->addChild(QStringLiteral("Mia"), QStringLiteral("Berger"), kMia);
        in->addResults(m_mia, answers(1, 9), QStringList{});
        in->addResults(in->addChild(QStringLiteral("Lena"), QStringLiteral("Ost"), kLena), answers(20, 1),
                       std::nullopt);
        m_anna = in->addChild(QStringLiteral("Anna"), QStringLiteral("Zorn"), kAnna);
        in->addResults(m_anna, answers(30, 1), std::nullopt);
        // A copy of Mia's result file named as a backup sits in the data folder, so the file-list
        // comparisons also cover files that a restore must leave alone.
        QFile::copy(in->path(QStringLiteral("result") + m_mia + QStringLiteral(".db")),
                    in->path(QStringLiteral("result") + m_mia + QStringLiteral("_001.bak")));
        // Closes the connection, so the runner or another station can open the data set itself.
        in->data.dmod().DB.disconnect();
    }

    // The restore of this process, on a private copy of the backup.
    void restore(bool replaceAll, const QSet<int> &ticked = {})
    {
        // Each restore works on a fresh copy in the temp folder, so m_zdb stays unchanged for the
        // next case.
        const QString copy = in->temp.file(QStringLiteral("impdb.db"));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(m_zdb, copy));
        RestoreChoice choice;
        choice.replaceAll = replaceAll;
        choice.ticked = ticked;
        BackupRestore::restore(in->data.dmod(), copy, BackupFile::read(in->data.dmod(), copy), choice, nullptr);
    }

    QStringList runnerArgs(const char *mode, const QStringList &ticked) const
    {
        // Matches the runner's argument order: data folder, temp folder, backup, mode, then the
        // ticked indexes.
        return QStringList{in->data.dataDir(), in->temp.path(), m_zdb, QString::fromLatin1(mode)} + ticked;
    }

    // The record locks of the stations aside, the files of the data folder.
    QStringList files() const
    {
        QStringList names = in->files();
        names.removeIf([](const QString &name) { return name.endsWith(QStringLiteral(".lck")); });
        return names;
    }

    QStringList leftovers() const
    {
        // A journal of data.db that SQLite did not make hot before the kill stays until the next write: not ours.
        QStringList names = files().filter(QStringLiteral(".zf-unit-"));
        // Unit keys left in the ini table count as leftovers as well as files.
        names += in->mainRows(QStringLiteral("select akey from ini where akey like 'UNIT %'"));
        return names;
    }

    ScratchDir m_target;
    // Declared after m_target, whose file() it calls during member initialization.
    QString m_zdb = m_target.file(QStringLiteral("sicherung.zdb"));
    QString m_mia;
    QString m_anna;
    // Optional so that makeLocal can destroy and rebuild the installation inside one test.
    std::optional<Installation> in;
};

} // namespace

TEST_F(RestoreUnit, AChildUnderTestAtAnotherStationIsNotReplaced)
{
    const Answers before = answersByGuid(*in);
    const QStringList filesBefore = files();
    // The list of the file: Anna (0), Jonas (1), in surname order Kern, Zorn -> Jonas 0, Anna 1.
    const struct
    {
        const char *what;
        bool replaceAll;
        QSet<int> ticked;
        bool refused;
    } cases[] = {
        {"replace while Mia is tested", true, {}, true},
        {"merge of Anna while Mia is tested", false, {1}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        makeLocal();
        OtherStation station(in->data.dataDir(), m_mia);
        // "held" means the other process now holds Mia's lock, before any restore starts.
        ASSERT_EQ(station.reply(), QStringLiteral("held"));
        if (c.refused) {
            try {
                restore(c.replaceAll, c.ticked);
                ADD_FAILURE() << "restored";
            } catch (const DatabaseError &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("\"Mia Berger\""))) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QStringLiteral("an einer anderen Station")))
                    << e.message().toStdString();
            }
            // A refused restore changes neither answers nor files.
            EXPECT_EQ(describe(answersByGuid(*in)), describe(before));
            EXPECT_EQ(files(), filesBefore);
        } else {
            restore(c.replaceAll, c.ticked);
            EXPECT_EQ(answersByGuid(*in).value(kMia), before.value(kMia));
            // The merged Anna carries the backup's two answers in place of the local one.
            EXPECT_EQ(answersByGuid(*in).value(kAnna),
                      answers(1, 2).replaceInStrings(QStringLiteral(","), QStringLiteral("|")));
        }
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
        // The station that tests Mia still writes into her file.
        station.send("release");
        EXPECT_EQ(station.reply(), QStringLiteral("released"));
    }
    // A local child that the merge would replace, held elsewhere, refuses it too.
    makeLocal();
    OtherStation station(in->data.dataDir(), m_anna);
    ASSERT_EQ(station.reply(), QStringLiteral("held"));
    // Ticking Anna now means replacing the local Anna, whom the other station holds.
    EXPECT_THROW(restore(false, {1}), DatabaseError);
    EXPECT_EQ(describe(answersByGuid(*in)), describe(before));
}

TEST_F(RestoreUnit, ARestoreKilledAtAnyStepLeavesTheDataSetAsItWasOrAsTheBackupSays)
{
    if (!SyscallKill::available())
        GTEST_SKIP() << "strace is not available";
    const struct
    {
        const char *mode;
        QStringList ticked;
    } modes[] = {{"replace", {}}, {"merge", {QStringLiteral("1")}}};
    for (const auto &m : modes) {
        SCOPED_TRACE(m.mode);
        makeLocal();
        const Answers before = answersByGuid(*in);
        // points runs the restore once to its end and records each file-changing call, so the data
        // set afterwards is the fully restored state.
        const QList<SyscallKill::Point> points =
            SyscallKill::points(runner(), runnerArgs(m.mode, m.ticked), SyscallKill::fileChanges());
        ASSERT_GE(points.size(), 6) << "the restore did not run to its end";
        const Answers after = answersByGuid(*in);
        ASSERT_NE(describe(after), describe(before));
        for (const SyscallKill::Point &point : points) {
            const QString where = point.syscall + QLatin1Char('#') + QString::number(point.n);
            makeLocal();
            ASSERT_TRUE(SyscallKill::runKilledAt(runner(), runnerArgs(m.mode, m.ticked), point)) << where.toStdString();
            // The next opening of the data set; SQLite rolls back its own journal on the first read.
            in->data.dmod().RecoverUnits();
            in->data.dmod().QueryInt(QStringLiteral("select count(*) from student"));
            const QString now = describe(answersByGuid(*in));
            // No mixture is allowed: after each kill point, the answers are exactly the old ones
            // or exactly the restored ones.
            EXPECT_TRUE(now == describe(before) || now == describe(after)) << where.toStdString() << ":\n"
                                                                           << now.toStdString();
            EXPECT_TRUE(leftovers().isEmpty())
                << where.toStdString() << ": " << leftovers().join(QLatin1Char(' ')).toStdString();
        }
    }
}

TEST_F(RestoreUnit, IdsComeFromTheRestoreAloneAndABackupKeepsEveryChildsResults)
{
    // A column of the file that names the row id cannot choose the ids.
    for (const char *column : {"oid", "rowid", "_rowid_", "ROWID"}) {
        SCOPED_TRACE(column);
        ScratchDir scratch;
        const QString hostile = scratch.file(QStringLiteral("h.zdb"));
        ASSERT_TRUE(QFile::copy(m_zdb, hostile));
        Installation::sql(hostile, QStringLiteral("alter table student add column %1 integer; "
                                                  "update student set %1=-7 where vor='Jonas'; "
                                                  "update student set %1=0 where vor='Anna'")
                                       .arg(QLatin1String(column)));
        makeLocal();
        const QString zdb = m_zdb;
        m_zdb = hostile;
        // m_zdb is swapped for this one restore and put back, since restore always reads m_zdb.
        restore(true);
        m_zdb = zdb;
        // Neither -7 nor 0 from the file became an id, and both children arrived.
        EXPECT_EQ(in->mainRows(QStringLiteral("select vor from student where id <= 0")), QStringList{});
        EXPECT_EQ(in->mainRows(QStringLiteral("select count(*) from student")), QStringList{QStringLiteral("2")});
    }

    // A child with a negative id, as such a restore gave it before, keeps its results in a backup.
    makeLocal();
    Installation::sql(in->path(QStringLiteral("data.db")),
                      QStringLiteral("insert into student(id,vor,nach,geb,demok,guid) values(-7,'Jonas','Kern',"
                                     "'2019-01-01','N','%1')")
                          .arg(kJonas));
    in->addResults(QStringLiteral("-7"), answers(1, 9), QStringList{});
    ScratchDir scratch;
    const QString backup = scratch.file(QStringLiteral("b.zdb"));
    BackupFile::write(in->data.dmod(), backup, nullptr);
    // All nine of Jonas's results are in the backup, although his id is -7.
    EXPECT_EQ(Installation::rows(backup, QStringLiteral("select count(*) from ergebnis where studentid=-7")),
              QStringList{QStringLiteral("9")});
}

TEST_F(RestoreUnit, NoStationTakesAChildWhileARestoreIsAtWork)
{
    // Held in an optional so the restore unit can be closed halfway through the test.
    std::optional<FileUnit> restoring(std::in_place, in->data.dataDir(), FileUnit::Kind::Restore);
    OtherStation station(in->data.dataDir(), m_mia);
    // While the restore unit is open, the station cannot take Mia but can still acquire SYSTEM.
    EXPECT_EQ(station.reply(), QStringLiteral("failed"));
    station.send("acquire SYSTEM");
    EXPECT_EQ(station.reply(), QStringLiteral("held"));
    restoring.reset();
    // Once the unit is closed, the same station takes Mia.
    station.send(("acquire " + m_mia.toUtf8()).constData());
    EXPECT_EQ(station.reply(), QStringLiteral("held"));
}
