/*
 * Tests the administration main window started on a prepared program folder. The checks cover
 * start-up filling the run context, the children list and the pages, then sorting and selection in
 * the list, closing, and the start-ups that fail or end early. The fixture adds three children
 * before each test; start creates the window with optional hooks and runs its start-up, and column
 * reads one column of the list model. Any modal dialog opened during a call is answered by a
 * ModalDriver that is set up before that call.
 */
#include "AdminFixture.h"
#include "DemoContent.h"
#include "ModalDriver.h"
#include "OtherStation.h"
#include "admin/StudentListModel.h"
#include "admin/ui/AdminPage.h"
#include "admin/ui/ChildrenList.h"
#include "admin/ui/InfoPage.h"
#include "admin/ui/OptionsPage.h"
#include "admin/ui/OutlookBar.h"
#include "admin/ui/Tlogview.h"
#include "foundation/RunContext.h"
#include "foundation/Secrets.h"
#include "foundation/Tdmod.h"
#include "foundation/ui/TExceptionDialog.h"
#include "platform/Cp1252.h"
#include "platform/LockFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class MainForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three children: one with slot 1 complete and slot 3 started, one marked as a
        // demonstration entry, and one with no test dates. Sorted by name they come out in the
        // order the later tests expect.
        folder.addStudent(QStringLiteral("Berg"), QStringLiteral("Zoe"), QStringLiteral("2019-10-2"),
                          {{QStringLiteral("date1"), QStringLiteral("2024-9-1")},
                           {QStringLiteral("status1"), QStringLiteral("1")},
                           {QStringLiteral("date3"), QStringLiteral("2024-10-01")},
                           {QStringLiteral("status3"), QStringLiteral("0")}});
        folder.addStudent(QStringLiteral("Adler"), QStringLiteral("Max"), QStringLiteral("2019-9-30"),
                          {{QStringLiteral("demok"), QStringLiteral("J")}});
        folder.addStudent(QStringLiteral("Cremer"), QStringLiteral("Ida"), QStringLiteral("1927-5-18"));
    }

    // The window is kept in the fixture, so tests can reach its pages after start returns; the
    // hooks replace the password prompt or the replay the window would otherwise run.
    TmainForm::StartupResult start(MainFormHooks hooks = MainFormHooks())
    {
        window = folder.makeWindow(std::move(hooks));
        return folder.start(*window);
    }

    // Reads column c of the children list in display order, through the model's cell text.
    QStringList column(int c)
    {
        QStringList out;
        StudentListModel *m = window->lv()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->cellText(r, c);
        return out;
    }

    QStringList events() { return folder.strings(QStringLiteral("select event from log order by rowid")); }

    // A start-up that fails: the exception dialog, closed with "Fortsetzen" once its report is logged.
    // Its message, empty when none came up.
    QString failedStart()
    {
        QString shown;
        // The handler is registered before start because the dialog appears during it; clicking
        // OkBtn closes the dialog so that start can return Failed.
        ModalDriver driver;
        driver.then<TExceptionDialog>([&shown](TExceptionDialog &d) {
            EXPECT_TRUE(QTest::qWaitFor([&d] { return d.DetailsBtn->isEnabled(); }, kStartMs));
            shown = d.TextLabel->toPlainText();
            d.OkBtn->click();
        });
        EXPECT_EQ(start(), TmainForm::StartupResult::Failed);
        return shown;
    }

    ProgramFolder folder;
    std::unique_ptr<TmainForm> window;
};

TEST_F(MainForm, StartUpFillsTheWindow)
{
    ASSERT_EQ(start(), TmainForm::StartupResult::Started);
    EXPECT_TRUE(folder.messages().isEmpty());
    const RunContext &c = ctx();
    EXPECT_EQ(c.progDir, folder.progDir());
    EXPECT_EQ(c.dataDir, folder.dataDir());
    EXPECT_TRUE(QFileInfo(c.tempDir).isDir());
    EXPECT_EQ(c.langCode, QStringLiteral("de"));
    EXPECT_EQ(c.dpiScale, 100);
    EXPECT_EQ(c.slotNames[1], QStringLiteral("Eins"));
    EXPECT_EQ(c.slotNames[5], QStringLiteral("Fünf"));
    // The start-up leaves the database disconnected once it is done.
    EXPECT_FALSE(folder.dmod().DB.connected());
    // The write test left nothing behind in the shared data folder.
    EXPECT_EQ(QDir(folder.dataDir()).entryList(QDir::Files), QStringList{QStringLiteral("data.db")});

    // Columns: slots 2 and 4 have no name.
    StudentListModel *m = window->lv()->model();
    QStringList captions;
    QList<int> tags;
    for (const ListColumn &col : m->columns()) {
        captions << col.caption;
        tags << col.tag;
    }
    EXPECT_EQ(captions,
              QStringList({QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("Geburtstag"),
                           QStringLiteral("Test Eins"), QStringLiteral("Test Drei"), QStringLiteral("Test Fünf")}));
    // Tags 10 to 12 mark the surname, first name and birthday columns; the test columns carry
    // their slot numbers 1, 3 and 5.
    EXPECT_EQ(tags, QList<int>({10, 11, 12, 1, 3, 5}));
    EXPECT_EQ(window->lv()->view()->columnWidth(0), 140);
    EXPECT_EQ(window->lv()->view()->columnWidth(2), 85);
    EXPECT_EQ(window->lv()->view()->columnWidth(3), 103);
    // Image 1 on column 0 is the arrow of the ascending name sort applied at start-up; the header
    // test below shows 0 after one more click and -1 on an unsorted column.
    EXPECT_EQ(m->columnImage(0), 1);

    EXPECT_EQ(column(0), QStringList({QStringLiteral("Adler"), QStringLiteral("Berg"), QStringLiteral("Cremer")}));
    // Birthdays show as two-digit day and month followed by a four-digit year; the third child's
    // cell stays empty.
    EXPECT_EQ(column(2), QStringList({QStringLiteral("30.09.2019"), QStringLiteral("02.10.2019"), QString()}));
    EXPECT_EQ(column(3), QStringList({QString(), QStringLiteral("01.09.2024"), QString()}));
    EXPECT_EQ(m->cellImage(0, 0), 8); // demonstration entry
    EXPECT_EQ(m->cellImage(1, 0), 7);
    EXPECT_EQ(m->cellImage(1, 3), 5); // complete
    EXPECT_EQ(m->cellImage(1, 4), 3); // started
    EXPECT_EQ(m->cellImage(1, 5), -1);
    // The tooltip on the birthday cell of row 1 joins the surname and the child's id in brackets.
    EXPECT_EQ(m->data(m->index(1, 2), Qt::ToolTipRole).toString(), QStringLiteral("Berg (1)"));

    // The first row is the current child.
    EXPECT_EQ(c.curStudentId, QStringLiteral("2"));
    EXPECT_EQ(c.curStudentName, QStringLiteral("Max Adler"));
    EXPECT_EQ(window->pgc1()->currentIndex(), 0);
    EXPECT_FALSE(window->ts3()->btnPW->isHidden());
    EXPECT_EQ(window->ts4()->lblProgname->text(), QStringLiteral("Ruvo-Zunderfeld ") + c.progVersion);
    EXPECT_EQ(window->ts4()->redtlicense->toPlainText(), QStringLiteral("Bedingungen"));
    EXPECT_EQ(window->lv()->model()->columnCount(), 6);
    EXPECT_EQ(window->options()->lstTests()->count(), 3);
    EXPECT_EQ(events(), QStringList{QStringLiteral("Start")});
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Ruvo-Zunderfeld ")));
    // No dot may appear anywhere in the title, whatever follows the program name.
    EXPECT_FALSE(window->windowTitle().contains(QLatin1Char('.')));
}

// The program folder that run.sh starts on: content from the encrypted archives, the demo children.
TEST(DemoFolder, StartsOnTheArchivesWithTheDemoChildren)
{
    ScratchDir scratch;
    const QString demo = scratch.file(QStringLiteral("demo"));
    // The demo folder is built from archives encrypted with the archive password, passed as CP1252
    // bytes.
    DemoContent::build(demo, Cp1252::encode(Secrets::archivePassword()));
    // This test runs without the fixture, so the global run context is reset before and after it
    // to keep other tests independent of it.
    resetRunContext();
    MessageRecorder messages;
    {
        Tdmod dmod;
        TmainForm window(dmod);
        // FormCreate on the folder path runs the start-up directly.
        ASSERT_EQ(window.FormCreate(demo), TmainForm::StartupResult::Started);
        EXPECT_FALSE(ctx().devMode);
        EXPECT_TRUE(messages.messages().isEmpty());
        StudentListModel *m = window.lv()->model();
        EXPECT_EQ(m->rowCount(), 5);
        EXPECT_GE(m->rowOf(QStringLiteral("1")), 0);
        EXPECT_GT(m->columnCount(), 3); // the demo's slots
        EXPECT_GT(window.options()->lstTests()->count(), 0);
        EXPECT_FALSE(window.ts4()->redtlicense->toPlainText().isEmpty());
        window.close();
    }
    resetRunContext();
}

TEST(ChildrenListColumns, WidthsFollowTheDisplayScale)
{
    resetRunContext();
    ctx().dpiScale = 125; // 120 pixels per inch
    ctx().slotNames[2] = QStringLiteral("Zwei");
    Tdmod dmod;
    QMenu menu;
    ChildrenList list(dmod, &menu);
    list.setupColumns();
    QList<int> widths;
    for (int c = 0; c < list.model()->columnCount(); ++c)
        widths << list.view()->columnWidth(c);
    // At 125 percent the base widths scale and round to nearest: 140 becomes 175 for both name
    // columns, 85 becomes 106 (from 106.25), and 103 becomes 129 (from 128.75) for the single
    // named slot column.
    EXPECT_EQ(widths, QList<int>({175, 175, 106, 129}));
    resetRunContext();
}

TEST_F(MainForm, HeaderClicksSortAndMoveTheArrow)
{
    ASSERT_EQ(start(), TmainForm::StartupResult::Started);
    ChildrenList *lv = window->lv();
    QHeaderView *header = lv->view()->horizontalHeader();
    // Emitting the header's signal takes the place of a user's click on that section.
    const auto click = [&](int col) { emit header->sectionClicked(col); };

    // The list starts sorted by name ascending, so the first click on column 0 reverses it and the
    // arrow image becomes 0.
    click(0);
    EXPECT_EQ(column(0), QStringList({QStringLiteral("Cremer"), QStringLiteral("Berg"), QStringLiteral("Adler")}));
    EXPECT_EQ(lv->model()->columnImage(0), 0);
    click(0);
    EXPECT_EQ(column(0), QStringList({QStringLiteral("Adler"), QStringLiteral("Berg"), QStringLiteral("Cremer")}));
    EXPECT_EQ(lv->model()->columnImage(0), 1);
    click(1);
    EXPECT_EQ(column(1), QStringList({QStringLiteral("Ida"), QStringLiteral("Max"), QStringLiteral("Zoe")}));
    // Switching to another column removes the arrow from the old one (-1) and sorts the new one
    // ascending (1).
    EXPECT_EQ(lv->model()->columnImage(0), -1);
    EXPECT_EQ(lv->model()->columnImage(1), 1);
    // A second click on column 1 makes the sort descending before the refresh.
    click(1);
    // The refresh keeps column and direction, and the current child stays selected.
    folder.addStudent(QStringLiteral("Ernst"), QStringLiteral("Aaron"), QStringLiteral("2019-1-1"));
    window->action(QStringLiteral("actRefresh"))->trigger();
    // Descending by first name, so the new child's first name sorts last.
    EXPECT_EQ(column(1), QStringList({QStringLiteral("Zoe"), QStringLiteral("Max"), QStringLiteral("Ida"),
                                      QStringLiteral("Aaron")}));
    const QModelIndexList selected = lv->view()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(lv->model()->row(selected[0].row()).id, ctx().curStudentId);
}

// While another station holds the database longer than the busy time-out, a reload fails: the list
// keeps its rows, its order and its arrow, and the error reaches the exception dialog. Once the database
// is free, the same click sorts.
TEST_F(MainForm, AFailedReloadKeepsTheList)
{
    ASSERT_EQ(start(), TmainForm::StartupResult::Started);
    ChildrenList *lv = window->lv();
    // A 100 ms busy time-out makes the reload fail quickly while the database is held.
    folder.dmod().DB.setTimeOut(100);
    const QStringList shown = column(0);
    const QString current = ctx().curStudentId;
    ASSERT_EQ(shown.size(), 3);
    OtherStation station(folder.dataDir(), QStringLiteral("station2"));
    ASSERT_EQ(station.reply(), QStringLiteral("held"));
    ASSERT_TRUE(station.holdDatabase(folder.dataDir() + QStringLiteral("data.db")));

    QString reported;
    ModalDriver driver;
    driver.then<TExceptionDialog>([&reported](TExceptionDialog &d) {
        reported = d.TextLabel->toPlainText();
        d.OkBtn->click();
    });
    // The click tries to reload sorted by column 1; the lock makes it fail, and the handler above
    // closes the exception dialog.
    emit lv->view()->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(reported, QStringLiteral("Auf die Datenbank ") + folder.dataDir() +
                            QStringLiteral("data.db kann zur Zeit nicht zugegriffen werden, weil sie gesperrt ist, "
                                           "vermutlich von einer anderen Station. Bitte versuchen Sie es gleich noch "
                                           "einmal. Meldung von SQLite: database is locked."));
    EXPECT_EQ(column(0), shown);
    EXPECT_EQ(lv->model()->columnImage(0), 1);
    EXPECT_EQ(lv->model()->columnImage(1), -1);
    EXPECT_EQ(lv->sortColumn(), 0);
    EXPECT_EQ(ctx().curStudentId, current);
    EXPECT_EQ(lv->selectedCount(), 1);
    // The refresh says it too, in a box, and keeps the list as well.
    window->action(QStringLiteral("actRefresh"))->trigger();
    ASSERT_EQ(folder.messages().size(), 1);
    EXPECT_EQ(folder.messages()[0].kind, MessageKind::Error);
    // The box's text lacks only the final full stop that the dialog's text ends with.
    EXPECT_EQ(folder.messages()[0].text + QLatin1Char('.'), reported);
    EXPECT_EQ(column(0), shown);

    // Committing on the other station frees the database, after which the same click succeeds.
    station.send("commit");
    ASSERT_EQ(station.reply(), QStringLiteral("released"));
    emit lv->view()->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(column(1), QStringList({QStringLiteral("Ida"), QStringLiteral("Max"), QStringLiteral("Zoe")}));
    EXPECT_EQ(lv->model()->columnImage(0), -1);
    EXPECT_EQ(lv->model()->columnImage(1), 1);
}

TEST_F(MainForm, SelectionDrivesTheCurrentChildActionsAndReviewEntries)
{
    QList<int> replayed;
    MainFormHooks hooks;
    // The replay hook records the slot number instead of replaying a test.
    hooks.replay = [&replayed](int slot) { replayed << slot; };
    ASSERT_EQ(start(std::move(hooks)), TmainForm::StartupResult::Started);
    ChildrenList *lv = window->lv();
    QTableView *view = lv->view();

    // Sorted by name, row 1 is the child with slots 1 and 3 tested; lvClick makes that child
    // current, as a user's click would.
    lv->selectRow(1); // Berg: slots 1 and 3 tested
    lv->lvClick();
    EXPECT_EQ(ctx().curStudentId, QStringLiteral("1"));
    QStringList entries;
    for (QAction *a : window->pmStart()->actions())
        entries << a->text();
    EXPECT_EQ(entries, QStringList({QStringLiteral("Test"), QStringLiteral("Test Eins abspielen"),
                                    QStringLiteral("Test Drei abspielen")}));
    // Entry 2 is the replay for slot 3, so triggering it passes 3 to the hook.
    window->pmStart()->actions().at(2)->trigger();
    EXPECT_EQ(replayed, QList<int>{3});
    // Actions are enabled or disabled by the idle handler, so it is run before the check.
    window->appEventsIdle();
    EXPECT_TRUE(window->action(QStringLiteral("actRunTest"))->isEnabled());

    // Two rows: no current child; the delete action still has a selection.
    view->selectionModel()->select(lv->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyRelease(view, Qt::Key_Shift);
    EXPECT_TRUE(ctx().curStudentId.isEmpty());
    window->appEventsIdle();
    for (const char *name : {"actEdit", "actRunTest", "actReport"})
        EXPECT_FALSE(window->action(QLatin1String(name))->isEnabled()) << name;
    EXPECT_TRUE(window->action(QStringLiteral("actDelete"))->isEnabled());
    EXPECT_EQ(window->pmStart()->actions().size(), 3); // entries of the last single selection stay

    // A click below the last row clears the selection and the current child.
    lv->selectRow(2);
    // A point 5 pixels above the bottom of the viewport lies below the three rows, on empty space.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, view->viewport()->height() - 5));
    QApplication::processEvents();
    EXPECT_EQ(lv->selectedCount(), 0);
    EXPECT_TRUE(ctx().curStudentId.isEmpty());
    // Clicking the centre of row 2's first-name cell selects the third child, id 3.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(lv->model()->index(2, 1)).center());
    QApplication::processEvents();
    EXPECT_EQ(ctx().curStudentId, QStringLiteral("3"));
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(MainForm, CloseLogsSavesAndRemovesTheTempFolder)
{
    ASSERT_EQ(start(), TmainForm::StartupResult::Started);
    const QString temp = ctx().tempDir;
    // Ticking the wait option gives the close a setting to save, which is then looked for in the
    // settings file.
    window->options()->cbWait()->setChecked(true);
    window->close();
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_EQ(events(), QStringList({QStringLiteral("Start"), QStringLiteral("Ende")}));
    EXPECT_TRUE(folder.readFile(QStringLiteral("zunderfeld.ini")).contains("waitaftertest=1"));
}

TEST_F(MainForm, OutlookBarSwitchesPagesAndSavesTheOptions)
{
    ASSERT_EQ(start(), TmainForm::StartupResult::Started);
    window->options()->cbWait()->setChecked(true);
    const QList<QToolButton *> &buttons = window->obar()->buttons();
    ASSERT_EQ(buttons.size(), 4);
    // The buttons are clicked out of order, so each page switch starts from a different page.
    for (int i : {3, 1, 2, 0}) {
        buttons[i]->click();
        EXPECT_EQ(window->pgc1()->currentIndex(), i);
    }
    // The ticked option has reached the settings file through the page switches alone, without a
    // close.
    EXPECT_TRUE(folder.readFile(QStringLiteral("zunderfeld.ini")).contains("waitaftertest=1"));
}

TEST_F(MainForm, VanishedChildIsReported)
{
    ASSERT_EQ(start(), TmainForm::StartupResult::Started);
    EXPECT_TRUE(window->CheckStudentExists(QStringLiteral("1")));
    // An id with no record returns false and shows one info box; after both checks the database is
    // disconnected again.
    EXPECT_FALSE(window->CheckStudentExists(QStringLiteral("42")));
    ASSERT_EQ(folder.messages().size(), 1);
    EXPECT_EQ(folder.messages()[0].kind, MessageKind::Info);
    EXPECT_EQ(folder.messages()[0].text,
              QStringLiteral("Der gewünschte Datensatz wurde zwischenzeitlich an einer anderen Station gelöscht!"));
    EXPECT_FALSE(folder.dmod().DB.connected());
}

// Start-ups that cannot finish: the message, and a program that ends instead of a usable window.
TEST_F(MainForm, MissingDataDbFailsTheStartAndIsLogged)
{
    ScratchDir cache;
    // The exception log goes to the cache folder, which is redirected here to a scratch folder so
    // the test can read the log.
    const ScopedEnv env("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    QFile::remove(folder.dataDir() + QStringLiteral("data.db"));
    const QString expected = QStringLiteral("Beim Programmstart ist folgender Fehler aufgetreten: Die Datenbank ") +
                             folder.dataDir() +
                             QStringLiteral("data.db kann nicht geöffnet werden, weil die Datei nicht vorhanden ist.");
    EXPECT_EQ(failedStart(), expected);
    EXPECT_TRUE(folder.messages().isEmpty()) << "the exception dialog shows it, not a plain box";
    // The report outlives the program in the exception log.
    QFile log(cache.file(QStringLiteral("zunderfeld/") +
                         QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                         QStringLiteral(".log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    // The log's lines end in CR LF, and the error class line follows the message.
    EXPECT_TRUE(logged.startsWith(expected + QStringLiteral("\r\nFehlerklasse: DatabaseError\r\n")))
        << logged.toStdString();
    // The failed start must not create a new data.db in place of the missing one.
    EXPECT_FALSE(QFileInfo::exists(folder.dataDir() + QStringLiteral("data.db")));
    const QString temp = ctx().tempDir;
    // discard ends the window of a failed start: it is hidden and its temporary folder removed.
    window->discard();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(QFileInfo::exists(temp));
}

TEST_F(MainForm, DataFolderThatIsAFile)
{
    // The data folder setting names the settings file itself, so the data folder is a file and the
    // write test fails.
    folder.writeFile(QStringLiteral("zunderfeld.ini"), "[config]\r\ndatadir=zunderfeld.ini\r\n");
    EXPECT_TRUE(failedStart().startsWith(QStringLiteral("Beim Programmstart ist folgender Fehler aufgetreten: ")));
    // Besides the exception dialog, the missing write right is reported in one plain box that
    // shows the path with a trailing slash.
    ASSERT_EQ(folder.messages().size(), 1);
    EXPECT_EQ(folder.messages()[0].text,
              QStringLiteral("Es besteht offenbar kein Schreibrecht auf das Datenverzeichnis ") + folder.progDir() +
                  QStringLiteral("zunderfeld.ini/.\r\n\nBitte stellen Sie sicher, dass der angemeldete Benutzer die "
                                 "ausreichenden Rechte besitzt."));
}

TEST_F(MainForm, UnreadableArchiveFailsTheStart)
{
    // The program's own opener, with neither the archives nor both plain folders beside the program.
    QDir(folder.file(QStringLiteral("mediademob"))).removeRecursively();
    // The failure names the archive the opener looked for.
    EXPECT_TRUE(failedStart().contains(QStringLiteral("mediademob.lib")));
    // The log stays empty, because the start fails before it writes its Start event.
    EXPECT_TRUE(events().isEmpty());
}

TEST_F(MainForm, GarbageDatabaseFailsTheStartWithoutChangingIt)
{
    // 37 is the length of the text, so the array holds the text without a terminating zero.
    const QByteArray garbage("das ist keine Datenbank, sondern Text", 37);
    QFile::remove(folder.dataDir() + QStringLiteral("data.db"));
    folder.writeFile(QStringLiteral("data/data.db"), garbage);
    EXPECT_EQ(failedStart(), QStringLiteral("Beim Programmstart ist folgender Fehler aufgetreten: Die Datei ") +
                                 folder.dataDir() +
                                 QStringLiteral("data.db kann nicht gelesen werden, weil sie keine Datenbank ist. "
                                                "Meldung von SQLite: file is not a database."));
    // The file is compared byte for byte, showing that the failed start read it without writing to
    // it.
    EXPECT_EQ(folder.readFile(QStringLiteral("data/data.db")), garbage);
}

TEST_F(MainForm, SystemLockHeldElsewhereEndsTheStart)
{
    // Without the ERGEBEXT entry the start takes the upgrade path that needs SYSTEM.lck.
    folder.sql(QStringLiteral("delete from ini where akey='ERGEBEXT'"));
    const QString lock = folder.dataDir() + QStringLiteral("SYSTEM.lck");
    // The test holds the lock, as another station would while it updates the database.
    const int held = LockFile::acquire(lock);
    ASSERT_GE(held, 0);
    EXPECT_EQ(start(), TmainForm::StartupResult::Terminated);
    LockFile::release(held, lock);
    ASSERT_EQ(folder.messages().size(), 1);
    EXPECT_EQ(folder.messages()[0].kind, MessageKind::Info);
    EXPECT_EQ(folder.messages()[0].text,
              QStringLiteral("Eine andere Station führt aktuell einen Datenbankupdate durch, bitte starten Sie das "
                             "Programm in ein paar Minuten erneut."));
    // The conversion panel is hidden again after the early end.
    EXPECT_FALSE(window->pnlConvert()->isVisible());
    EXPECT_TRUE(events().isEmpty());
}

TEST_F(MainForm, OlderDataSetIsUpgradedAtStart)
{
    const QString db = folder.dataDir() + QStringLiteral("data.db");
    // The old tables are created on a fresh data.db: student with five date and status pairs, ini,
    // and ergebnis with two result rows for child 7.
    QFile::remove(db);
    folder.sql(QStringLiteral("create table student(id integer primary key, nach varchar(50), vor varchar(50), "
                              "geb date, date1 date, status1 varchar(1), date2 date, status2 varchar(1), date3 date, "
                              "status3 varchar(1), date4 date, status4 varchar(1), date5 date, status5 varchar(1));"
                              "create table ini(akey varchar(50), aval varchar(255));"
                              "create table ergebnis(studentid integer,slot integer,subtest integer,step integer,"
                              "answer integer,correct integer);"
                              "insert into student(id,nach,vor,geb,date1,status1) values(7,'Alt','Ute','2018-1-2',"
                              "'2023-5-6','1');"
                              "insert into ergebnis values(7,1,1,1,2,1),(7,1,1,2,NULL,0);"));
    EXPECT_EQ(start(), TmainForm::StartupResult::Started);
    EXPECT_TRUE(folder.messages().isEmpty());
    EXPECT_EQ(column(0), QStringList{QStringLiteral("Alt")});
    // Image 5, complete, for slot 1 comes from status1 = '1' carried through the upgrade.
    EXPECT_EQ(window->lv()->model()->cellImage(0, 3), 5);
    EXPECT_EQ(events(), QStringList{QStringLiteral("Start")});
    // The upgrade records itself in ini under ERGEBEXT and writes result7.db for child 7.
    EXPECT_EQ(folder.strings(QStringLiteral("select aval from ini where akey='ERGEBEXT'")),
              QStringList{QStringLiteral("YEA!")});
    EXPECT_TRUE(QFileInfo::exists(folder.dataDir() + QStringLiteral("result7.db")));
    EXPECT_FALSE(window->pnlConvert()->isVisible());
    // No override cursor is left behind once the upgrade is done.
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(MainForm, GarbageSettingsFileStillStarts)
{
    // The file mixes invalid bytes, an unclosed section header, control characters, a volume that
    // is not a number, an impossible date, an empty value and trailing zero bytes.
    const char raw[] = "\xff\xfe[config\r\nglobvol=\x01\x02\r\n[config]\r\nglobvol=viel\r\ntestfrom1=32.13.2020\r\n"
                       "countercolor=\r\n\0\0\0";
    // sizeof raw - 1 drops the array's own terminator but keeps the three zero bytes written into
    // the literal.
    folder.writeFile(QStringLiteral("zunderfeld.ini"), QByteArray(raw, sizeof raw - 1));
    const QByteArray before = folder.readFile(QStringLiteral("zunderfeld.ini"));
    EXPECT_EQ(start(), TmainForm::StartupResult::Started);
    EXPECT_TRUE(folder.messages().isEmpty());
    // Unusable values fall back: the volume to 25 and the start value of slot 1 to 0.
    EXPECT_EQ(ctx().soundVolume, 25);
    EXPECT_EQ(ctx().testFrom[1], 0.0);
    EXPECT_EQ(folder.readFile(QStringLiteral("zunderfeld.ini")), before); // reading changes nothing
}

TEST_F(MainForm, CancelledPasswordPromptEndsTheStart)
{
    int asked = 0;
    MainFormHooks hooks;
    hooks.passwordPrompt = [&asked] {
        ++asked;
        return false;
    };
    // Returning false from the prompt ends the start as Terminated, after exactly one prompt and
    // before any row is loaded or Start is logged.
    EXPECT_EQ(start(std::move(hooks)), TmainForm::StartupResult::Terminated);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(events().isEmpty());
    EXPECT_EQ(window->lv()->model()->rowCount(), 0);
}

TEST_F(MainForm, ActionLogViewerOpensOverTheLog)
{
    ASSERT_EQ(start(), TmainForm::StartupResult::Started);
    QStringList shown;
    int eventWidth = 0;
    // The viewer runs modally inside btnProtoClick, so the checks run from a zero-delay timer that
    // fires inside the viewer's event loop and closes it with accept.
    QTimer::singleShot(0, window.get(), [&] {
        auto *dialog = window->findChild<Tlogview *>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Aktionsprotokoll"));
        for (int r = 0; r < dialog->grid()->rowCount(); ++r)
            shown << dialog->grid()->item(r, 2)->text();
        eventWidth = dialog->grid()->columnWidth(2);
        // Every cell shows its whole text: the time stamp is not cut to "2026-12-12 ...".
        for (int c = 0; c < 4; ++c) {
            const QTableWidgetItem *cell = dialog->grid()->item(0, c);
            const int needed = dialog->grid()->fontMetrics().horizontalAdvance(cell->text());
            EXPECT_GT(dialog->grid()->columnWidth(c), needed) << cell->text().toStdString();
        }
        dialog->accept();
    });
    window->btnProtoClick();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Start")});
    // The event column is opened 400 pixels wide.
    EXPECT_EQ(eventWidth, 400);
    EXPECT_TRUE(folder.messages().isEmpty());
}

} // namespace
