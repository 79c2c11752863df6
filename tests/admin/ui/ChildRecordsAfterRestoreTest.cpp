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

namespace {

class AfterRestore : public ChildRecords
{
protected:
    // Another station restores the backup into the data folder as its restore button does (the
    // arguments of zf_restore_runner after the file: "replace", or "merge" and the ticked indexes).
    void restoreAtAnotherStation(const QString &backup, const QStringList &choice)
    {
        QProcess station;
        station.start(testBinaryDir() + QStringLiteral("/tests/admin/zf_restore_runner"),
                      QStringList{folder.dataDir(), m_other.path(), backup} + choice);
        ASSERT_TRUE(station.waitForFinished(kStartMs));
        ASSERT_EQ(station.readAllStandardOutput().trimmed(), QByteArray("done"));
    }
    // The list shows only this child, as it did before the restore, and it is selected.
    void showOnly(const QString &id, const QString &vor, const QString &nach, const QString &guid = QString())
    {
        StudentRow row;
        row.id = id;
        row.vor = vor;
        row.nach = nach;
        row.name = vor + QLatin1Char(' ') + nach;
        row.guid = guid;
        window->lv()->model()->setRows({row});
        select({id});
    }
    void deleteConfirmed()
    {
        driver.then<TConfirmDelete>([](TConfirmDelete &d) {
            QTest::keyClicks(d.edt1, QStringLiteral("fwzzm"));
            QTest::mouseClick(d.btnOK, Qt::LeftButton);
        });
        trigger("actDelete");
    }

    ScratchDir m_other;
    const QString m_outOfDate = QStringLiteral("Die Kinderliste ist nicht mehr aktuell: Die Daten wurden inzwischen "
                                               "an einer anderen Station geändert.");
};

} // namespace

TEST_F(AfterRestore, TheOutdatedListTouchesNoOtherChild)
{
    // Another station restores a backup in which a child comes first that this data set lacks: every
    // child gets a new id, and the ids that this window's list shows name other children.
    const QString backup = m_other.file(QStringLiteral("sicherung.zdb"));
    BackupFile::write(folder.dmod(), backup, nullptr);
    {
        SqliteConnection db;
        db.setDatabase(backup);
        db.setMustExist(true);
        db.execute(QStringLiteral("insert into student(vor,nach,geb,demok,guid) values('Aaron','Aal','2019-01-01','N',"
                                  "'AA000000000000000000000000000000')"));
    }
    restoreAtAnotherStation(backup, {QStringLiteral("replace")});
    ASSERT_EQ(folder.strings(QStringLiteral("select nach from student order by id")),
              (QStringList{QStringLiteral("Aal"), QStringLiteral("Adler"), QStringLiteral("Berg"),
                           QStringLiteral("Cremer")}));
    ASSERT_EQ(adler, QStringLiteral("1"));

    // Delete, edit and test of the child the list shows as Adler reach neither Aal nor Adler.
    const struct
    {
        const char *action;
        std::function<void()> run;
    } actions[] = {
        {"delete", [this] { deleteConfirmed(); }},
        {"edit", [this] { trigger("actEdit"); }},
        {"test", [this] { trigger("actRunTest"); }},
    };
    for (const auto &a : actions) {
        SCOPED_TRACE(a.action);
        folder.recorder().clear();
        showOnly(adler, QStringLiteral("Max"), QStringLiteral("Adler"));
        a.run();
        EXPECT_EQ(students(), 4);
        ASSERT_EQ(folder.messages().size(), 1);
        EXPECT_TRUE(folder.messages()[0].text.startsWith(m_outOfDate)) << folder.messages()[0].text.toStdString();
        // The list is read again and shows the children under their new ids.
        EXPECT_EQ(window->lv()->model()->rowCount(), 4);
        EXPECT_TRUE(ctx().lockName.isEmpty());
    }
}

// Another station's restore takes Berg over from a backup (merge): Berg is there under a new id. Each
// action on the old row of this station's list says that the list is out of date, not that Berg was
// deleted, and reloads it; nothing changes.
TEST_F(AfterRestore, AChildWithANewIdIsNotCalledDeleted)
{
    const QString backup = m_other.file(QStringLiteral("sicherung.zdb"));
    BackupFile::write(folder.dmod(), backup, nullptr);
    restoreAtAnotherStation(backup, {QStringLiteral("merge"), QStringLiteral("1")});
    const QString bergNow = folder.strings(QStringLiteral("select id from student where guid='G2'")).value(0);
    ASSERT_FALSE(bergNow.isEmpty());
    ASSERT_NE(bergNow, berg);
    const QStringList before = folder.strings(QStringLiteral("select * from student order by id"));
    ReportAction report(folder.dmod(), *window);

    const struct
    {
        const char *action;
        std::function<void()> run;
    } actions[] = {
        {"edit", [this] { trigger("actEdit"); }},
        {"test", [this] { trigger("actRunTest"); }},
        {"review", [this] { emit window->lv()->replayRequested(1); }},
        {"report", [this] { trigger("actReport"); }},
        {"delete", [this] { deleteConfirmed(); }},
    };
    for (const auto &a : actions) {
        SCOPED_TRACE(a.action);
        folder.recorder().clear();
        showOnly(berg, QStringLiteral("Zoe"), QStringLiteral("Berg"), QStringLiteral("G2"));
        a.run();
        ASSERT_EQ(folder.messages().size(), 1);
        EXPECT_EQ(folder.messages()[0].kind, MessageKind::Info);
        EXPECT_TRUE(folder.messages()[0].text.startsWith(m_outOfDate)) << folder.messages()[0].text.toStdString();
        EXPECT_EQ(window->lv()->model()->rowCount(), 3);
        EXPECT_GE(window->lv()->model()->rowOf(bergNow), 0);
        EXPECT_EQ(folder.strings(QStringLiteral("select * from student order by id")), before);
        EXPECT_TRUE(ctx().lockName.isEmpty());
    }
}
