/*
 * Sets up a program folder with three children and two kindergarten entries, starts the main
 * window over it, and gives the child-record tests helpers to select list rows, trigger window
 * actions by name and read student columns straight from the data set. SetUp keeps the ids that
 * addStudent returns in adler, berg and cremer, so tests use these ids rather than fixed numbers.
 * A test queues a ModalDriver callback with then<Dialog>() before it triggers an action that opens
 * a modal dialog. The callback then fills in and closes that dialog.
 */
#pragma once

#include "AdminFixture.h"
#include "ModalDriver.h"
#include "admin/StudentListModel.h"
#include "admin/ui/ChildrenList.h"
#include "foundation/Tdmod.h"

#include <QAction>
#include <QFile>
#include <QTableView>
#include <gtest/gtest.h>
#include <memory>

// The main window over three children: Adler; Berg with every field filled in, a guid and a complete
// first test; Cremer without birth date. The kindergarten list holds two entries.
class ChildRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        adler = folder.addStudent(QStringLiteral("Adler"), QStringLiteral("Max"), QStringLiteral("2019-9-30"));
        // Berg fills every column the edit dialog shows. Several look-up values end with a tab, as
        // the items of the fixed country and language lists do. The notes hold a CR LF break,
        // which the dialog shows as a single LF.
        berg = folder.addStudent(QStringLiteral("Berg"), QStringLiteral("Zoe"), QStringLiteral("2019-03-05"),
                                 {{QStringLiteral("sex"), QStringLiteral("M")},
                                  {QStringLiteral("aktz"), QStringLiteral("A-17")},
                                  {QStringLiteral("demok"), QStringLiteral("J")},
                                  {QStringLiteral("kiga"), QStringLiteral("J")},
                                  {QStringLiteral("kigabez"), QStringLiteral("Kita Nord")},
                                  {QStringLiteral("kigaseit"), QStringLiteral("7")},
                                  {QStringLiteral("schule"), QStringLiteral("Schule Süd")},
                                  {QStringLiteral("gebland"), QStringLiteral("Türkei\t")},
                                  {QStringLiteral("geblandmu"), QStringLiteral("Irgendwo")},
                                  {QStringLiteral("geblandva"), QStringLiteral("Deutschland\t")},
                                  {QStringLiteral("anderespra"), QStringLiteral("J")},
                                  {QStringLiteral("sprava"), QStringLiteral("Türkisch\t")},
                                  {QStringLiteral("spramu"), QStringLiteral("Kurdisch\t")},
                                  {QStringLiteral("sprabest"), QStringLiteral("Deutsch\t")},
                                  {QStringLiteral("warfoerd"), QStringLiteral("N")},
                                  {QStringLiteral("kursnummer"), QStringLiteral("K 3")},
                                  {QStringLiteral("foerdseit"), QStringLiteral("2")},
                                  {QStringLiteral("notizen"), QStringLiteral("eins\r\nzwei")},
                                  {QStringLiteral("guid"), QStringLiteral("G2")},
                                  {QStringLiteral("status1"), QStringLiteral("1")}});
        // An empty QString leaves Cremer without a birth date, which the day-zero test relies on.
        cremer = folder.addStudent(QStringLiteral("Cremer"), QStringLiteral("Ida"), QString());
        // Inserted in this order, so reading by rowid gives Kita Nord before Ahorn, while the
        // dialog's box lists them sorted.
        folder.sql(QStringLiteral("insert into kiga(decode) values('Kita Nord')"));
        folder.sql(QStringLiteral("insert into kiga(decode) values('Ahorn')"));
        window = folder.makeWindow();
        // A fatal assertion in SetUp makes gtest skip the test body, so no test runs against a
        // window that failed to start.
        ASSERT_EQ(folder.start(*window), TmainForm::StartupResult::Started);
        // Points the data module at data.db in the data folder once the window has started, so
        // dialogs the tests build on folder.dmod() work on the same file as the window.
        folder.dmod().DB.setDatabase(folder.dataDir() + QStringLiteral("data.db"));
    }

    // Clears the old selection and selects each id's whole row. It then calls lvClick and runs
    // idle processing, so the current child and the enabled actions update as after a real click.
    // An empty list leaves nothing selected.
    void select(const QStringList &ids)
    {
        QTableView *view = window->lv()->view();
        view->clearSelection();
        for (const QString &id : ids) {
            const int row = window->lv()->model()->rowOf(id);
            view->selectionModel()->select(window->lv()->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        window->lv()->lvClick();
        window->appEventsIdle();
    }
    // The action runs its slot at once, so a modal dialog it opens must already have a driver
    // callback queued.
    void trigger(const char *name) { window->action(QLatin1String(name))->trigger(); }
    int students() { return static_cast<int>(folder.strings(QStringLiteral("select id from student")).size()); }
    QString column(const QString &id, const char *name)
    {
        // The id is pasted into the SQL unquoted, so it must be a numeric id as addStudent
        // returns. For an id with no row, value(0) yields an empty string.
        return folder.strings(QStringLiteral("select %1 from student where id=%2").arg(QLatin1String(name), id))
            .value(0);
    }
    // Writes under data/ in the program folder, which exists() reads back through dataDir(). The
    // delete tests rely on both naming the same folder.
    void touch(const QString &name) { folder.writeFile(QStringLiteral("data/") + name, "x"); }
    bool exists(const QString &name) { return QFile::exists(folder.dataDir() + name); }

    ProgramFolder folder;
    ModalDriver driver;
    // Created in SetUp and kept for the whole test, so actions and the list model stay reachable
    // from every helper.
    std::unique_ptr<TmainForm> window;
    // Kept as strings because the SQL helpers and file names splice them in as text.
    QString adler, berg, cremer;
};
