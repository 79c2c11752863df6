/*
 * Tests the backup file writer and reader and the restore against scratch installations.
 * addTwoChildren builds a fixed pair of children, one with events and one without an event table,
 * and CountingProgress records what the code reports to its progress sink. The Restore fixture
 * writes a backup from a separate source installation, destroys that source, and only then builds
 * the data set the test restores into. Most tests snapshot children, files and results first and
 * compare them afterwards, so that every failure is shown to leave the target or data set
 * unchanged.
 */
#include "BackupFixture.h"
#include "admin/BackupFile.h"
#include "admin/BackupRestore.h"
#include "admin/WorkProgress.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct CountingProgress final : WorkProgress
{
    // Starts at -1 so a test can tell that setMaximum was never called.
    int maximum = -1;
    int steps = 0;
    void setMaximum(int m) override { maximum = m; }
    void step() override { ++steps; }
};

const QString kGuidA = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
const QString kGuidB = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");

// Two children with results; A has events with milliseconds, B's result database has no event table.
void addTwoChildren(Installation &in, QString *idA = nullptr, QString *idB = nullptr)
{
    const QString a = in.addChild(QStringLiteral("Anna"), QStringLiteral("Zorn"), kGuidA);
    const QString b = in.addChild(QStringLiteral("Ben"), QStringLiteral("Adler"), kGuidB, QStringLiteral("2018-12-24"));
    // A's event timestamps carry milliseconds; the backup's logall rows keep only whole seconds.
    in.addResults(a, {QStringLiteral("1,1,1,2,2"), QStringLiteral("1,1,2,0,3")},
                  QStringList{QStringLiteral("'2024-03-05 10:11:12.345',1,1,4,0"),
                              QStringLiteral("'2024-03-05 10:11:13.999',1,1,1,17")});
    in.addResults(b, {QStringLiteral("2,3,1,-1,-1")}, std::nullopt);
    if (idA)
        *idA = a;
    if (idB)
        *idB = b;
}

BackupContents readBackup(Installation &in, const QString &file)
{
    return BackupFile::read(in.data.dmod(), file);
}

} // namespace

TEST(BackupFile, ResultIdsComeOnlyFromPlainResultNames)
{
    // Only "result", plain digits without a leading zero (a lone "0" allowed) and ".db", in lower
    // case, give an id. The 20-digit name is beyond qint64's 19-digit range and gives none.
    const struct
    {
        const char *name;
        std::optional<qint64> id;
    } cases[] = {
        {"result12.db", 12},
        {"result0.db", 0},
        {"result.db", std::nullopt},
        {"result007.db", std::nullopt},
        {"result-1.db", std::nullopt},
        {"result1 or 1=1.db", std::nullopt},
        {"result12.db-journal", std::nullopt},
        {"Result12.db", std::nullopt},
        {"result12_001.bak", std::nullopt},
        {"result99999999999999999999.db", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BackupFile::resultFileId(QString::fromLatin1(c.name)), c.id) << c.name;
}

TEST(BackupFile, GathersEveryChildsResultsAndEventsAndLeavesTheDataSetAlone)
{
    Installation in;
    QString a, b;
    addTwoChildren(in, &a, &b);
    // Rows of earlier versions in the main database's own results table, and files that are no child's.
    Installation::sql(in.path(QStringLiteral("data.db")), QStringLiteral("insert into ergebnis values(99,1,1,1,1,1)"));
    for (const char *stray : {"result.db", "result007.db", "resultalt.db"})
        Installation::sql(in.path(QString::fromLatin1(stray)),
                          QStringLiteral("create table ergebnis(studentid,slot,subtest,step,answer,correct);"
                                         "insert into ergebnis values(7,1,1,1,1,1)"));
    const QStringList filesBefore = in.files();
    // A byte copy of data.db, taken to prove that writing the backup does not change it. It is
    // empty if the open fails.
    const QByteArray mainBefore = [&] {
        QFile f(in.path(QStringLiteral("data.db")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    ScratchDir target;
    const QString zdb = target.file(QStringLiteral("sicherung.zdb"));
    CountingProgress progress;
    BackupFile::write(in.data.dmod(), zdb, &progress);

    // Two steps, one for each child's result file; the stray files are not counted.
    EXPECT_EQ(progress.maximum, 2);
    EXPECT_EQ(progress.steps, 2);
    EXPECT_EQ(Installation::rows(zdb, QStringLiteral("select studentid,slot,subtest,step,answer,correct from "
                                                     "ergebnis order by studentid,step")),
              (QStringList{a + QStringLiteral("|1|1|1|2|2"), a + QStringLiteral("|1|1|2|0|3"),
                           b + QStringLiteral("|2|3|1|-1|-1")}));
    EXPECT_EQ(Installation::rows(zdb, QStringLiteral("select * from logall order by ts")),
              (QStringList{a + QStringLiteral("|2024-03-05 10:11:12|1|1|4|0"),
                           a + QStringLiteral("|2024-03-05 10:11:13|1|1|1|17")}));
    // The backup holds its own ERGEBEXT value; the data set's "YEA!" (see the Restore test) is not
    // copied.
    EXPECT_EQ(Installation::rows(zdb, QStringLiteral("select aval from ini where akey='ERGEBEXT'")),
              QStringList{QStringLiteral("NO")});
    EXPECT_EQ(Installation::rows(zdb, QStringLiteral("select id,vor,nach,guid from student order by id")),
              in.mainRows(QStringLiteral("select id,vor,nach,guid from student order by id")));

    // No journal, copy or work file stays in the data folder, and the temp folder is emptied
    // again.
    EXPECT_EQ(in.files(), filesBefore);
    QFile main(in.path(QStringLiteral("data.db")));
    ASSERT_TRUE(main.open(QIODevice::ReadOnly));
    EXPECT_EQ(main.readAll(), mainBefore);
    EXPECT_TRUE(QDir(in.temp.path()).isEmpty()) << "the work copy is removed";
}

TEST(BackupFile, EmptyDataFolderAndAnEarlierBackupTableGiveEmptyTables)
{
    Installation in;
    in.addChild(QStringLiteral("Anna"), QStringLiteral("Zorn"), kGuidA);
    // A data set that was once made from a backup file still carries its event table.
    Installation::sql(in.path(QStringLiteral("data.db")),
                      QString::fromLatin1(BackupFile::LogAllTable) +
                          QStringLiteral("insert into logall values(1,'2020-1-1',1,1,1,0)"));
    ScratchDir target;
    const QString zdb = target.file(QStringLiteral("leer.zdb"));
    // A null progress sink is accepted.
    BackupFile::write(in.data.dmod(), zdb, nullptr);
    EXPECT_TRUE(Installation::rows(zdb, QStringLiteral("select * from ergebnis")).isEmpty());
    EXPECT_TRUE(Installation::rows(zdb, QStringLiteral("select * from logall")).isEmpty());
    EXPECT_EQ(Installation::rows(zdb, QStringLiteral("select count(*) from student")),
              QStringList{QStringLiteral("1")});
}

TEST(BackupFile, AFailureLeavesAnEarlierTargetAsItWas)
{
    // The first two cases aim at alt.zdb itself, so an earlier file must survive a failing write;
    // the third aims into a missing folder. An empty message fragment matches any message.
    const struct
    {
        const char *what;
        void (*breakIt)(Installation &);
        const char *target;  // relative to the target folder
        const char *message; // part of the error
    } cases[] = {
        {"result database that is no database",
         [](Installation &in) {
             QFile f(in.path(QStringLiteral("result3.db")));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // 2048 bytes of 'x' do not pass as an SQLite database.
             f.write(QByteArray(2048, 'x'));
         },
         "alt.zdb", "not a database"},
        {"missing main database", [](Installation &in) { QFile::remove(in.path(QStringLiteral("data.db"))); },
         "alt.zdb", ""},
        {"target folder missing", [](Installation &) {}, "fehlt/neu.zdb", "Zieldatei \""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Installation in;
        addTwoChildren(in);
        c.breakIt(in);
        ScratchDir target;
        const QString zdb = target.file(QString::fromLatin1(c.target));
        QFile old(target.file(QStringLiteral("alt.zdb")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier backup");
        old.close();
        try {
            BackupFile::write(in.data.dmod(), zdb, nullptr);
            ADD_FAILURE() << "no error";
        } catch (const AppException &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("earlier backup"));
        // Only the earlier file remains, so no partial or temporary target was left.
        EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), QStringList{QStringLiteral("alt.zdb")});
    }
}

TEST(BackupFile, ReadsTheChildrenInSurnameOrder)
{
    Installation in;
    addTwoChildren(in);
    ScratchDir target;
    const QString zdb = target.file(QStringLiteral("s.zdb"));
    BackupFile::write(in.data.dmod(), zdb, nullptr);
    const BackupContents contents = readBackup(in, zdb);
    ASSERT_EQ(contents.children.size(), 2);
    // The caption is "vor nach (*dd.MM.yyyy)", and Adler comes before Zorn.
    EXPECT_EQ(contents.children[0].caption(), QStringLiteral("Ben Adler (*24.12.2018)"));
    EXPECT_EQ(contents.children[0].guid, kGuidB);
    EXPECT_EQ(contents.children[1].caption(), QStringLiteral("Anna Zorn (*01.05.2019)"));
    EXPECT_FALSE(contents.columns.contains(QStringLiteral("id"), Qt::CaseInsensitive));
    EXPECT_TRUE(contents.columns.contains(QStringLiteral("guid")));
    EXPECT_TRUE(contents.columns.contains(QStringLiteral("demok")));
    // The second connection used for reading is closed again afterwards.
    EXPECT_FALSE(in.data.dmod().DB2.connected());

    // Neither a file that is no database nor one without children table is read.
    const QString junk = target.file(QStringLiteral("junk.zdb"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'j'));
    f.close();
    const QString empty = target.file(QStringLiteral("empty.zdb"));
    Installation::sql(empty, QStringLiteral("create table other(x)"));
    for (const QString &file : {junk, empty})
        EXPECT_THROW(readBackup(in, file), DatabaseError) << file.toStdString();
}

// What the program keeps, also from earlier versions (a note of 74 KB, a name as long as a line of
// theirs), its own backup restores whole. A value longer than the restore takes is refused by the
// backup itself, naming the child and the field, and no file is written.
TEST(BackupFile, EveryBackupTheProgramWritesIsRestored)
{
    Installation in;
    QString ben;
    addTwoChildren(in, nullptr, &ben);
    const QString data = in.path(QStringLiteral("data.db"));
    // printf('%.*c', N, 'n') builds N copies of the character, as the length check below confirms:
    // a 74000-character note and a 32767-character surname.
    Installation::sql(data, QStringLiteral("update student set notizen=printf('%.*c', 74000, 'n'), "
                                           "nach=printf('%.*c', 32767, 'a') where guid='%1'")
                                .arg(kGuidB));
    ScratchDir target;
    const QString zdb = target.file(QStringLiteral("lang.zdb"));
    BackupFile::write(in.data.dmod(), zdb, nullptr);
    RestoreChoice all;
    all.replaceAll = true;
    BackupRestore::restore(in.data.dmod(), zdb, readBackup(in, zdb), all, nullptr);
    EXPECT_EQ(
        in.mainRows(QStringLiteral("select length(notizen), length(nach) from student where guid='%1'").arg(kGuidB)),
        QStringList{QStringLiteral("74000|32767")});

    // The restore gives new ids, so Ben's id is read again after it.
    const QString benNow = in.mainRows(QStringLiteral("select id from student where guid='%1'").arg(kGuidB)).value(0);
    const QString child = QStringLiteral("des Kindes Ben Adler (ID %1)").arg(benNow);
    const auto tooLong = [](qint64 limit) {
        return QStringLiteral(" steht ein Wert von mehr als %1 Zeichen. Eine Sicherung mit so langen Werten könnte "
                              "nicht wieder eingelesen werden; bitte kürzen Sie den Wert und sichern Sie dann erneut.")
            .arg(QLocale(QLocale::German).toString(limit));
    };
    const QString results = in.path(QStringLiteral("result%1.db").arg(benNow));
    const struct
    {
        const char *what;
        QString file;
        QString sql;
        QString message;
    } cases[] = {
        {"a note longer than the restore takes", data,
         QStringLiteral("update student set nach='Adler', notizen=printf('%.*c', %1, 'n') where guid='%2'")
             .arg(BackupFile::kMaxNotesBytes + 1)
             .arg(kGuidB),
         QStringLiteral("Im Feld \"Sonstige Bemerkungen\" ") + child + tooLong(BackupFile::kMaxNotesBytes)},
        {"a school as a blob", data,
         QStringLiteral("update student set notizen=null, schule=zeroblob(%1) where guid='%2'")
             .arg(BackupFile::kMaxFieldBytes + 1)
             .arg(kGuidB),
         QStringLiteral("Im Feld \"Schule\" ") + child + tooLong(BackupFile::kMaxFieldBytes)},
        {"an answer as a long text", results,
         QStringLiteral("insert into ergebnis values(%1,1,1,1,printf('%.*c', 101, 'x'),1)").arg(benNow),
         QStringLiteral("In den Testergebnissen ") + child + QStringLiteral(" in der Spalte \"answer\"") +
             tooLong(BackupFile::kMaxResultBytes)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file == results)
            Installation::sql(data, QStringLiteral("update student set schule=null"));
        Installation::sql(c.file, c.sql);
        const QString refused = target.file(QStringLiteral("zulang.zdb"));
        try {
            BackupFile::write(in.data.dmod(), refused, nullptr);
            ADD_FAILURE() << "written";
        } catch (const AppException &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // A refused backup creates no target file and leaves no work copy in temp.
        EXPECT_FALSE(QFileInfo::exists(refused));
        EXPECT_TRUE(QDir(in.temp.path()).isEmpty());
    }
}

namespace {

// A backup file of an installation with the two children, written before the test's own data set.
class Restore : public ::testing::Test
{
protected:
    // The source lives in an inner scope and is destroyed before in is built, so the two
    // installations never exist at the same time. Its kiga row checks that look-up lists are not
    // restored.
    Restore()
    {
        {
            Installation source;
            addTwoChildren(source, &m_oldA, &m_oldB);
            Installation::sql(source.path(QStringLiteral("data.db")),
                              QStringLiteral("insert into kiga values('Kiga der Quelle')"));
            BackupFile::write(source.data.dmod(), m_zdb, nullptr);
        }
        in.emplace();
    }

    // A child of the data set before the restore, with results and a numbered backup.
    QString addLocal(const QString &guid)
    {
        const QString id = in->addChild(QStringLiteral("Carl"), QStringLiteral("Lokal"), guid);
        // An empty list gives the child an empty log table; the copy stands in as a numbered
        // backup.
        in->addResults(id, {QStringLiteral("1,1,1,1,1")}, QStringList{});
        QFile::copy(in->path(QStringLiteral("result") + id + QStringLiteral(".db")),
                    in->path(QStringLiteral("result") + id + QStringLiteral("_001.bak")));
        return id;
    }

    void restore(const RestoreChoice &choice, CountingProgress *progress = nullptr)
    {
        // The backup is read again on every call, so edits to m_zdb made by a test are seen.
        BackupRestore::restore(in->data.dmod(), m_zdb, BackupFile::read(in->data.dmod(), m_zdb), choice, progress);
    }

    QStringList children() const
    {
        return in->mainRows(QStringLiteral("select id,vor,nach,geb,guid from student order by id"));
    }
    QString idOf(const QString &guid) const
    {
        return in->mainRows(QStringLiteral("select id from student where guid='%1'").arg(guid)).value(0);
    }
    QStringList resultsOf(const QString &id) const
    {
        return Installation::rows(in->path(QStringLiteral("result") + id + QStringLiteral(".db")),
                                  QStringLiteral("select studentid,slot,subtest,step,answer,correct from ergebnis "
                                                 "order by step"));
    }
    QStringList eventsOf(const QString &id) const
    {
        return Installation::rows(in->path(QStringLiteral("result") + id + QStringLiteral(".db")),
                                  QStringLiteral("select * from log order by ts"));
    }

    ScratchDir m_target;
    // Declared after m_target, so it is initialised from an already built folder.
    QString m_zdb = m_target.file(QStringLiteral("sicherung.zdb"));
    QString m_oldA;
    QString m_oldB;
    // Optional so it can be built after the source is gone and rebuilt for each case.
    std::optional<Installation> in;
};

} // namespace

TEST_F(Restore, ReplaceBringsBackEveryChildAndKeepsTheOldFilesInADatedFolder)
{
    const QString local = addLocal(QStringLiteral("CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC"));
    const QString kigaBefore = in->mainRows(QStringLiteral("select decode from kiga")).join(QLatin1Char(','));

    CountingProgress progress;
    RestoreChoice choice;
    choice.replaceAll = true; // nothing ticked: every child comes back all the same
    restore(choice, &progress);

    EXPECT_EQ(progress.maximum, 2);
    EXPECT_EQ(progress.steps, 2);
    const QString a = idOf(kGuidA);
    const QString b = idOf(kGuidB);
    // Ordered by id, Ben comes first: the children are restored in surname order and get ids in
    // that order.
    EXPECT_EQ(children(), (QStringList{b + QStringLiteral("|Ben|Adler|2018-12-24|") + kGuidB,
                                       a + QStringLiteral("|Anna|Zorn|2019-05-01|") + kGuidA}));
    EXPECT_EQ(resultsOf(a), (QStringList{a + QStringLiteral("|1|1|1|2|2"), a + QStringLiteral("|1|1|2|0|3")}));
    EXPECT_EQ(eventsOf(a), (QStringList{QStringLiteral("2024-03-05 10:11:12|1|1|4|0"),
                                        QStringLiteral("2024-03-05 10:11:13|1|1|1|17")}));
    EXPECT_EQ(resultsOf(b), QStringList{b + QStringLiteral("|2|3|1|-1|-1")});
    EXPECT_TRUE(eventsOf(b).isEmpty());
    QStringList files = in->files();
    const QStringList keptFolders = files.filter(QStringLiteral("ersetzt-"));
    ASSERT_EQ(keptFolders.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
    const QString kept = keptFolders.first();
    files.removeOne(kept);
    EXPECT_EQ(files, (QStringList{QStringLiteral("data.db"), QStringLiteral("result") + b + QStringLiteral(".db"),
                                  QStringLiteral("result") + a + QStringLiteral(".db")}));
    // The old files can be taken back from a folder of the data folder named by the day and time.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ersetzt-\\d{8}-\\d{6}$")).match(kept).hasMatch())
        << kept.toStdString();
    // Both the local child's result file and its numbered backup are moved into the dated folder.
    EXPECT_EQ(QDir(in->path(kept)).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("result") + local + QStringLiteral(".db"),
                           QStringLiteral("result") + local + QStringLiteral("_001.bak")}));
    // Look-up lists, settings and the action log of the file are never read.
    EXPECT_EQ(in->mainRows(QStringLiteral("select decode from kiga")).join(QLatin1Char(',')), kigaBefore);
    // The data set keeps its own value, not the "NO" from the backup.
    EXPECT_EQ(in->mainRows(QStringLiteral("select aval from ini where akey='ERGEBEXT'")),
              QStringList{QStringLiteral("YEA!")});
}

TEST_F(Restore, MergeReplacesTheChildWithTheSameGuidByACopyWithANewId)
{
    const QString local = addLocal(kGuidA);
    const QString other = addLocal(QStringLiteral("DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD"));
    const QStringList otherResults = resultsOf(other);

    RestoreChoice choice;
    // Indexes refer to the surname order of the file's children.
    choice.ticked = {1}; // Anna Zorn, the second in surname order
    restore(choice);

    const QString a = idOf(kGuidA);
    // The copy gets a new id; the local child with the same guid is removed.
    EXPECT_NE(a, local);
    EXPECT_EQ(idOf(kGuidB), QString()) << "not ticked";
    EXPECT_EQ(in->mainRows(QStringLiteral("select count(*) from student where guid='%1'").arg(kGuidA)),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(resultsOf(a), (QStringList{a + QStringLiteral("|1|1|1|2|2"), a + QStringLiteral("|1|1|2|0|3")}));
    EXPECT_EQ(eventsOf(a).size(), 2);
    EXPECT_EQ(resultsOf(other), otherResults);
    const QStringList files = in->files();
    // Only the result file of the replaced child goes; its _001.bak stays.
    EXPECT_FALSE(files.contains(QStringLiteral("result") + local + QStringLiteral(".db")));
    EXPECT_TRUE(files.contains(QStringLiteral("result") + local + QStringLiteral("_001.bak")))
        << "numbered backups of the replaced child stay";

    // Once more, with the same file: the copy is replaced by a new copy again (SQLite gives the new row
    // the next id after the highest, which is the deleted copy's own here).
    restore(choice);
    // The other local child plus one copy of Anna.
    EXPECT_EQ(in->mainRows(QStringLiteral("select count(*) from student")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(resultsOf(idOf(kGuidA)).size(), 2);
}

TEST_F(Restore, MergeWithNothingTickedChangesNothing)
{
    addLocal(kGuidA);
    const QStringList before = children();
    const QStringList filesBefore = in->files();
    CountingProgress progress;
    restore(RestoreChoice{}, &progress);
    EXPECT_EQ(children(), before);
    EXPECT_EQ(in->files(), filesBefore);
    // Nothing is restored, yet every child in the file is still walked, giving two steps.
    EXPECT_EQ(progress.steps, 2);
}

TEST_F(Restore, GuidsAreMatchedAsValuesAndAnEmptyGuidMatchesNobody)
{
    // The file's children: one without guid, one whose guid would be SQL if it were spliced in.
    Installation::sql(m_zdb, QStringLiteral("update student set guid='' where guid='%1';"
                                            "update student set guid='x'' or ''1''=''1', vor='O''Neil' where guid='%2'")
                                 .arg(kGuidA, kGuidB));
    const QString noGuid = addLocal(QLatin1String(""));
    const QString withGuid = addLocal(QStringLiteral("EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"));
    RestoreChoice choice;
    choice.ticked = {0, 1};
    restore(choice);
    EXPECT_EQ(in->mainRows(QStringLiteral("select vor,guid from student order by id")),
              (QStringList{QStringLiteral("Carl|"), QStringLiteral("Carl|EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"),
                           QStringLiteral("O'Neil|x' or '1'='1"), QStringLiteral("Anna|")}));
    EXPECT_TRUE(in->files().contains(QStringLiteral("result") + noGuid + QStringLiteral(".db")));
    EXPECT_TRUE(in->files().contains(QStringLiteral("result") + withGuid + QStringLiteral(".db")));
}

TEST_F(Restore, FilesWrittenBeforeTheEventTableBringChildrenWithoutEvents)
{
    // A file without logall is still restored; each child gets an empty log table.
    Installation::sql(m_zdb, QStringLiteral("drop table logall"));
    RestoreChoice choice;
    choice.replaceAll = true;
    restore(choice);
    const QString a = idOf(kGuidA);
    EXPECT_EQ(resultsOf(a).size(), 2);
    EXPECT_TRUE(eventsOf(a).isEmpty()) << "the event table exists, empty";
}

namespace {

// A student table whose id is no longer a key, as a damaged or hand-made backup file may hold it.
const QString kWithoutKey = QStringLiteral("create table s2 as select * from student; drop table student; "
                                           "create table student as select * from s2; drop table s2;");

} // namespace

TEST_F(Restore, AChildWithoutAUniqueIdRefusesTheRestore)
{
    // Every id is NULL; the error names Ben, the first child in surname order.
    Installation::sql(m_zdb, kWithoutKey + QStringLiteral("update student set id=NULL"));
    addLocal(kGuidA);
    const QStringList before = children();
    const QStringList filesBefore = in->files();
    RestoreChoice choice;
    choice.replaceAll = true;
    try {
        restore(choice);
        ADD_FAILURE() << "restored";
    } catch (const DatabaseError &e) {
        // The whole restore is refused before anything is changed.
        EXPECT_EQ(e.message(), QStringLiteral("Die Sicherung kann nicht zurückgespielt werden: Das Kind \"Ben Adler "
                                              "(*24.12.2018)\" hat in der Sicherungsdatei keine eindeutige Nummer (sie "
                                              "fehlt oder kommt mehrfach vor). Der Datenbestand bleibt unverändert."));
    }
    EXPECT_EQ(children(), before);
    EXPECT_EQ(in->files(), filesBefore);
}

TEST_F(Restore, AFailureLeavesTheDataSetAsItWas)
{
    const struct
    {
        const char *what;
        bool replaceAll;
        // Each case damages the file or the data set in one way. The backup is saved as
        // original.zdb first and put back at the end, so the next case starts from an intact file.
        void (*breakIt)(const QString &zdb, Installation &in);
    } cases[] = {
        {"a column the main database lacks", true,
         [](const QString &zdb, Installation &) {
             Installation::sql(zdb, QStringLiteral("alter table student add column extra text"));
         }},
        {"no results table in the file", true,
         [](const QString &zdb, Installation &) { Installation::sql(zdb, QStringLiteral("drop table ergebnis")); }},
        {"a child without id (replace)", true,
         [](const QString &zdb, Installation &) {
             Installation::sql(zdb, kWithoutKey + QStringLiteral("update student set id=NULL where vor='Anna'"));
         }},
        {"a child without id (merge)", false,
         [](const QString &zdb, Installation &) {
             Installation::sql(zdb, kWithoutKey + QStringLiteral("update student set id=NULL where vor='Anna'"));
         }},
        {"two children with one id", true,
         [](const QString &zdb, Installation &) {
             Installation::sql(zdb,
                               kWithoutKey + QStringLiteral("update student set id=(select min(id) from student)"));
         }},
        {"a stray file under the new child's name", false,
         [](const QString &, Installation &in) {
             // The next id, max(id)+1, is the one SQLite gives a new row here. With local ids 1
             // and 2, a stray result3.db blocks the new child's name.
             const QString next = QString::number(
                 in.mainRows(QStringLiteral("select coalesce(max(id),0)+1 from student")).value(0).toInt());
             Installation::sql(in.path(QStringLiteral("result") + next + QStringLiteral(".db")),
                               QStringLiteral("create table stray(x)"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh data set for every case.
        in.reset();
        in.emplace();
        const QString local = addLocal(kGuidA);
        addLocal(QStringLiteral("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"));
        QFile::copy(m_zdb, m_target.file(QStringLiteral("original.zdb")));
        c.breakIt(m_zdb, *in);
        const QStringList before = children();
        const QStringList filesBefore = in->files();
        const QStringList resultsBefore = resultsOf(local);

        RestoreChoice choice;
        choice.replaceAll = c.replaceAll;
        choice.ticked = {0, 1};
        // Any AppException is accepted, whichever subclass is thrown.
        EXPECT_THROW(restore(choice), AppException);

        EXPECT_EQ(children(), before);
        EXPECT_EQ(in->files(), filesBefore) << "no file moved, no work folder left";
        EXPECT_EQ(resultsOf(local), resultsBefore);
        // No transaction is left open on the main connection.
        EXPECT_FALSE(in->data.dmod().DB.inTransaction());
        QFile::remove(m_zdb);
        // Restores the intact backup for the next case.
        QFile::rename(m_target.file(QStringLiteral("original.zdb")), m_zdb);
    }
}
