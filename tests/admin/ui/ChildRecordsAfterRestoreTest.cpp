// The children list after another station restored a backup into the shared data folder: the list
// this station shows is out of date, and acting on one of its rows touches no other child.
#include "ChildRecordsFixture.h"
#include "admin/BackupFile.h"
#include "admin/ui/ReportAction.h"
#include "admin/ui/TConfirmDelete.h"
#include "foundation/RunContext.h"
#include "platform/SqliteConnection.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <functional>

using Message = MessageRecorder::Message;

TEST_F(ChildRecords, AfterAnotherStationsRestoreTheOutdatedListTouchesNoOtherChild)
{
    // Another station restores a backup in which a child comes first that this data set lacks: every
    // child gets a new id, and the ids that this window's list shows name other children.
    ScratchDir other;
    const QString backup = other.file(QStringLiteral("sicherung.zdb"));
    BackupFile::write(folder.dmod(), backup, nullptr);
    {
        SqliteConnection db;
        db.setDatabase(backup);
        db.setMustExist(true);
        db.execute(QStringLiteral("insert into student(vor,nach,geb,demok,guid) values('Aaron','Aal','2019-01-01','N',"
                                  "'AA000000000000000000000000000000')"));
    }
    QProcess station;
    station.start(testBinaryDir() + QStringLiteral("/tests/admin/zf_restore_runner"),
                  {folder.dataDir(), other.path(), backup, QStringLiteral("replace")});
    ASSERT_TRUE(station.waitForFinished(kStartMs));
    ASSERT_EQ(station.readAllStandardOutput().trimmed(), QByteArray("done"));
    ASSERT_EQ(folder.strings(QStringLiteral("select nach from student order by id")),
              (QStringList{QStringLiteral("Aal"), QStringLiteral("Adler"), QStringLiteral("Berg"),
                           QStringLiteral("Cremer")}));
    ASSERT_EQ(adler, QStringLiteral("1"));
    const QString outOfDate = QStringLiteral("Die Kinderliste ist nicht mehr aktuell");

    // Delete, edit and test of the child the list shows as Adler reach neither Aal nor Adler.
    const struct
    {
        const char *action;
        bool confirm;
    } actions[] = {{"actDelete", true}, {"actEdit", false}, {"actRunTest", false}};
    for (const auto &a : actions) {
        SCOPED_TRACE(a.action);
        folder.recorder().clear();
        StudentRow stale;
        stale.id = adler;
        stale.nach = QStringLiteral("Adler");
        stale.vor = QStringLiteral("Max");
        stale.name = QStringLiteral("Max Adler");
        window->lv()->model()->setRows({stale});
        select({adler});
        if (a.confirm) {
            driver.then<TConfirmDelete>([](TConfirmDelete &d) {
                QTest::keyClicks(d.edt1, QStringLiteral("fwzzm"));
                QTest::mouseClick(d.btnOK, Qt::LeftButton);
            });
        }
        trigger(a.action);
        EXPECT_EQ(students(), 4);
        ASSERT_EQ(folder.messages().size(), 1);
        EXPECT_TRUE(folder.messages()[0].text.startsWith(outOfDate)) << folder.messages()[0].text.toStdString();
        // The list is read again and shows the children under their new ids.
        EXPECT_EQ(window->lv()->model()->rowCount(), 4);
        EXPECT_TRUE(ctx().lockName.isEmpty());
    }
}

// Another station's restore takes Berg over from a backup (merge): Berg is there under a new id. Each
// action on the old row of this station's list says that the list is out of date, not that Berg was
// deleted, and reloads it; nothing changes.
TEST_F(ChildRecords, AChildRenumberedByAnotherStationsRestoreIsNotCalledDeleted)
{
    ScratchDir other;
    const QString backup = other.file(QStringLiteral("sicherung.zdb"));
    BackupFile::write(folder.dmod(), backup, nullptr);
    QProcess station;
    station.start(testBinaryDir() + QStringLiteral("/tests/admin/zf_restore_runner"),
                  {folder.dataDir(), other.path(), backup, QStringLiteral("merge"), QStringLiteral("1")});
    ASSERT_TRUE(station.waitForFinished(kStartMs));
    ASSERT_EQ(station.readAllStandardOutput().trimmed(), QByteArray("done"));
    const QString bergNow = folder.strings(QStringLiteral("select id from student where guid='G2'")).value(0);
    ASSERT_FALSE(bergNow.isEmpty());
    ASSERT_NE(bergNow, berg);
    const QStringList before = folder.strings(QStringLiteral("select * from student order by id"));
    const QString outOfDate = QStringLiteral("Die Kinderliste ist nicht mehr aktuell: Die Daten wurden inzwischen an "
                                             "einer anderen Station geändert.");
    ReportAction report(folder.dmod(), *window);

    const struct
    {
        const char *action;
        std::function<void()> run;
    } actions[] = {
        {"edit", [&] { trigger("actEdit"); }},
        {"test", [&] { trigger("actRunTest"); }},
        {"review", [&] { emit window->lv()->replayRequested(1); }},
        {"report", [&] { trigger("actReport"); }},
        {"delete",
         [&] {
             driver.then<TConfirmDelete>([](TConfirmDelete &d) {
                 QTest::keyClicks(d.edt1, QStringLiteral("fwzzm"));
                 QTest::mouseClick(d.btnOK, Qt::LeftButton);
             });
             trigger("actDelete");
         }},
    };
    for (const auto &a : actions) {
        SCOPED_TRACE(a.action);
        folder.recorder().clear();
        StudentRow stale;
        stale.id = berg;
        stale.nach = QStringLiteral("Berg");
        stale.vor = QStringLiteral("Zoe");
        stale.name = QStringLiteral("Zoe Berg");
        stale.guid = QStringLiteral("G2");
        stale.date[1] = QDate(2024, 9, 1);
        window->lv()->model()->setRows({stale});
        select({berg});
        a.run();
        ASSERT_EQ(folder.messages().size(), 1);
        EXPECT_EQ(folder.messages()[0].kind, MessageKind::Info);
        EXPECT_TRUE(folder.messages()[0].text.startsWith(outOfDate)) << folder.messages()[0].text.toStdString();
        EXPECT_EQ(window->lv()->model()->rowCount(), 3);
        EXPECT_GE(window->lv()->model()->rowOf(bergNow), 0);
        EXPECT_EQ(folder.strings(QStringLiteral("select * from student order by id")), before);
        EXPECT_TRUE(ctx().lockName.isEmpty());
    }
}
