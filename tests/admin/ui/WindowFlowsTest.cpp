// Flows that cross windows, on a real X display (Xvfb) with a window manager (openbox) that honours
// stacking and focus: what a person sees when one window hands over to the next, or an error
// interrupts a run. Keys and clicks that must come from the X server are sent with xdotool; what is on
// top is read from the window manager's own stacking list.
#include "AdminFixture.h"
#include "DemoContent.h"
#include "EngineHarness.h"
#include "FakeFileDialog.h"
#include "ModalDriver.h"
#include "XDesktop.h"
#include "admin/LookupListExchange.h"
#include "admin/StudentListModel.h"
#include "admin/ui/ChildrenList.h"
#include "admin/ui/EngineTestWindow.h"
#include "admin/ui/ExchangePage.h"
#include "admin/ui/ExchangeWiring.h"
#include "admin/ui/TstartTest.h"
#include "admin/ui/TstudentEdit.h"
#include "engine/Clock.h"
#include "engine/ContentSource.h"
#include "engine/EventLog.h"
#include "engine/TestRun.h"
#include "engine/ui/Tpause.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/ProcessExit.h"
#include "foundation/RunContext.h"
#include "foundation/Secrets.h"
#include "foundation/Tdmod.h"
#include "foundation/TozmZipFileSys.h"
#include "foundation/ui/MessageBoxSink.h"
#include "foundation/ui/TEditN.h"
#include "platform/Cp1252.h"
#include "platform/SqliteConnection.h"
#include "platform/workbook/XlsWriter.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace XDesktop;

namespace {

bool pointerVisible()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return !cursor || cursor->shape() != Qt::BlankCursor;
}

void writeJpeg(const QString &path, const QColor &colour)
{
    QImage image(160, 160, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "JPG"));
}

TtestEngine3 *shownTestWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *engine = dynamic_cast<TtestEngine3 *>(w); engine && engine->isVisible())
            return engine;
    }
    return nullptr;
}

struct ExitCalled
{
    int code;
};

// Two tests of one slot, each with one question on two pictures.
void writeContent(ProgramFolder &folder)
{
    folder.writeFile(QStringLiteral("configdemob/tests.ini"),
                     "[general]\r\nslot1=de\r\n"
                     "[TEST1]\r\ntitle=Deutsch lang\r\norder=001\r\nlanguage=1\r\npart1=TEIL1\r\n"
                     "[TEST2]\r\ntitle=Deutsch kurz\r\norder=002\r\nlanguage=1\r\npart1=TEIL1\r\n");
    folder.writeFile(QStringLiteral("configdemob/TEIL1.ini"),
                     "[STEP1]\r\nident=i1\r\ncorrect=0\r\npic0=a\r\npic1=b\r\n");
    QDir(folder.progDir()).mkpath(QStringLiteral("mediademob/img"));
    writeJpeg(folder.file(QStringLiteral("mediademob/img/a.jpg")), Qt::red);
    writeJpeg(folder.file(QStringLiteral("mediademob/img/b.jpg")), Qt::blue);
}

QStringList reviewEntries(TmainForm &window)
{
    QStringList entries;
    for (QAction *a : window.pmStart()->actions().mid(1))
        entries << a->text();
    return entries;
}

} // namespace

// After New the new child is the current one in every respect: the start dialog names it, and the
// run's slot gets its review entry at once.
TEST(WindowFlows, TheChildNamedIsTheChildSelected)
{
    if (!onX())
        GTEST_SKIP() << "needs an X display";
    ProgramFolder folder;
    writeContent(folder);
    const QString mia = folder.addStudent(QStringLiteral("Berger"), QStringLiteral("Mia"), QStringLiteral("2019-3-5"));
    QString ranFor;
    MainFormHooks hooks;
    struct Recording final : TestWindow
    {
        QString &child;
        explicit Recording(QString &c, ProgramFolder &f) : child(c), folder(f) {}
        ProgramFolder &folder;
        // The run completes its slot, as the test window does.
        void RunTest(bool, bool, bool, bool) override
        {
            child = ctx().curStudentId;
            folder.sql(QStringLiteral("update student set status1='1' where id=") + child);
        }
        void ReviewAnswers() override {}
    };
    hooks.testWindows = [&ranFor, &folder](const TestWindowSettings &, QWidget *) -> std::unique_ptr<TestWindow> {
        return std::make_unique<Recording>(ranFor, folder);
    };
    std::unique_ptr<TmainForm> window = folder.makeWindow(hooks);
    ASSERT_EQ(folder.start(*window), TmainForm::StartupResult::Started);
    ctx().devMode = false;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kStartMs));

    QTableView *list = window->lv()->view();
    const auto clickRow = [&](const QString &id) {
        const int row = window->lv()->model()->rowOf(id);
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents();
    };
    clickRow(mia);
    ASSERT_EQ(ctx().curStudentName, QStringLiteral("Mia Berger"));
    const auto press = [&](const char *name) {
        QToolBar *bar = window->findChild<QToolBar *>(QStringLiteral("tlb1"));
        window->appEventsIdle();
        QWidget *button = bar->widgetForAction(window->action(QLatin1String(name)));
        ASSERT_TRUE(button && button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    };

    ModalDriver driver;
    driver.then<TstudentEdit>([](TstudentEdit &d) {
        d.rbGirl->setChecked(true);
        QTest::keyClicks(d.dbedtvor, QStringLiteral("Anna"));
        QTest::keyClicks(d.dbedtnach, QStringLiteral("Neukind"));
        d.dtp1->setDate(QDate(2019, 6, 1));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    QString caption;
    driver.then<TstartTest>([&caption](TstartTest &d) {
        caption = d.Label1->text();
        QTest::mouseClick(d.btnGo, Qt::LeftButton);
    });
    press("actNew");
    press("actRunTest");
    EXPECT_EQ(caption, QStringLiteral("Bitte wählen Sie den für Anna Neukind zu startenden Test"));
    const QString anna = folder.strings(QStringLiteral("select id from student where vor='Anna'")).value(0);
    EXPECT_EQ(ranFor, anna);
    // The slot just tested can be reviewed at once, without clicking the row again.
    EXPECT_EQ(reviewEntries(*window), QStringList{QStringLiteral("Test de abspielen")});

    // A changed name is the name the next start shows.
    driver.then<TstudentEdit>([](TstudentEdit &d) {
        d.dbedtvor->clear();
        QTest::keyClicks(d.dbedtvor, QStringLiteral("Hanna"));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    driver.then<TstartTest>([&caption](TstartTest &d) {
        caption = d.Label1->text();
        d.reject();
    });
    press("actEdit");
    press("actRunTest");
    EXPECT_EQ(caption, QStringLiteral("Bitte wählen Sie den für Hanna Neukind zu startenden Test"));
    EXPECT_EQ(ctx().curStudentName, QStringLiteral("Hanna Neukind"));
}

// An answer that cannot be stored: the box stands above the full-screen test window, is the active
// window, shows the pointer (also after the focus timer had its turns) and takes a real Return.
TEST(WindowFlows, AnErrorDuringARunStandsAboveTheTestWindow)
{
    if (!onX())
        GTEST_SKIP() << "needs an X display";
    ProgramFolder folder;
    writeContent(folder);
    const QString id = folder.addStudent(QStringLiteral("Berger"), QStringLiteral("Mia"), QStringLiteral("2019-3-5"));
    std::unique_ptr<TmainForm> window = folder.makeWindow();
    ASSERT_EQ(folder.start(*window), TmainForm::StartupResult::Started);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kStartMs));
    MessageBoxSink boxes;
    boxes.setMainWindow(window.get());
    MessageSink *previousSink = setMessageSink(&boxes);
    ProcessExit::setHandler([](int code) { throw ExitCalled{code}; });

    RunContext &c = ctx();
    c.curStudentId = id;
    c.curTest = QStringLiteral("1");
    c.curSlot = QStringLiteral("1");
    c.curPart = 0;
    c.resumeStep = 0;
    folder.dmod().OpenResultsDB(id, false, true, true);
    folder.dmod().DBTe.disconnect();
    TestWindowSettings settings;
    settings.showIntro = false;
    std::unique_ptr<TestWindow> run = engineTestWindows(folder.dmod())(settings, window.get());

    bool clicked = false;
    bool boxSeen = false, boxOnTop = false, boxActive = false, pointerShown = false, testWindowBelow = false;
    QTimer hand;
    hand.setInterval(50);
    QObject::connect(&hand, &QTimer::timeout, [&] {
        TtestEngine3 *engine = shownTestWindow();
        if (!clicked && engine && engine->run().currentWait() == QLatin1String(TestRun::AnswerWait) &&
            !engine->state().ClickLock) {
            clicked = true;
            // The result database loses its table: the answer cannot be stored.
            SqliteConnection db;
            db.setDatabase(folder.dataDir() + QStringLiteral("result%1.db").arg(id));
            db.execute(QStringLiteral("drop table ergebnis"));
            clickOn(engine->findChild<QWidget *>(QStringLiteral("picture1")));
            return;
        }
        QMessageBox *box = shownBox();
        if (!box || boxSeen)
            return;
        boxSeen = true;
        hand.stop();
        // Several turns of the test window's focus timer once the window manager has put the box in front.
        waitForFront(box->winId(), 800);
        const QList<quint64> stacking = rootWindows("_NET_CLIENT_LIST_STACKING");
        boxOnTop = topWindow() == box->winId();
        boxActive = activeWindow() == box->winId();
        pointerShown = pointerVisible();
        TtestEngine3 *stage = shownTestWindow();
        testWindowBelow = stage && stacking.indexOf(stage->winId()) >= 0 &&
                          stacking.indexOf(stage->winId()) < stacking.indexOf(box->winId());
        EXPECT_TRUE(box->text().startsWith(QStringLiteral("Die Antwort konnte leider nicht gespeichert werden")));
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    });
    hand.start();
    int exitCode = -1;
    try {
        run->RunTest(false, false, false, false);
    } catch (const ExitCalled &e) {
        exitCode = e.code;
    }
    hand.stop();
    ProcessExit::setHandler(nullptr);
    setMessageSink(previousSink);
    EXPECT_TRUE(clicked) << "the question never waited for its answer";
    ASSERT_TRUE(boxSeen);
    EXPECT_TRUE(boxOnTop) << "the box is not the topmost window";
    EXPECT_TRUE(testWindowBelow);
    EXPECT_TRUE(boxActive) << "the box is not the active window";
    EXPECT_TRUE(pointerShown) << "the pointer is blank while the box is up";
    EXPECT_NE(exitCode, -1) << "Return did not answer the box";
}

// A picture that cannot be decoded stops the run: with the test window gone, the box says that the test
// was stopped and can be continued, then the error, and the list behind it already shows the started
// slot.
TEST(WindowFlows, ARunStoppedByAnErrorSaysSoOverTheCurrentList)
{
    if (!onX())
        GTEST_SKIP() << "needs an X display";
    ProgramFolder folder;
    writeContent(folder);
    {
        // The frame header claims 30000 x 30000 pixels.
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        ASSERT_TRUE(QImage(16, 16, QImage::Format_RGB32).save(&buffer, "JPG"));
        const qsizetype frame = jpeg.indexOf(QByteArrayLiteral("\xFF\xC0"));
        ASSERT_GT(frame, 0);
        for (int i : {5, 7}) {
            jpeg[frame + i] = char(0x75);
            jpeg[frame + i + 1] = char(0x30);
        }
        folder.writeFile(QStringLiteral("mediademob/img/a.jpg"), jpeg);
    }
    const QString id = folder.addStudent(QStringLiteral("Berger"), QStringLiteral("Mia"), QStringLiteral("2019-3-5"));
    std::unique_ptr<TmainForm> window = folder.makeWindow();
    ASSERT_EQ(folder.start(*window), TmainForm::StartupResult::Started);
    ctx().devMode = false;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kStartMs));
    StudentListModel *list = window->lv()->model();
    window->lv()->selectRow(list->rowOf(id));
    window->lv()->lvClick();
    window->appEventsIdle();
    MessageBoxSink boxes;
    boxes.setMainWindow(window.get());
    MessageSink *previousSink = setMessageSink(&boxes);

    ModalDriver driver;
    driver.then<TstartTest>([](TstartTest &d) {
        d.cbb1->setCurrentIndex(0);
        QTest::mouseClick(d.btnGo, Qt::LeftButton);
    });
    QString text;
    bool stageGone = false, listCurrent = false;
    driver.then<QMessageBox>([&](QMessageBox &box) {
        text = box.text();
        stageGone = !shownTestWindow();
        listCurrent = list->cellImage(list->rowOf(id), 3) == 3;
        box.accept();
    });
    window->action(QStringLiteral("actRunTest"))->trigger();
    setMessageSink(previousSink);

    EXPECT_TRUE(text.startsWith(QStringLiteral("Der Test wurde wegen eines Fehlers abgebrochen. Die bisherigen "
                                               "Antworten sind gespeichert; der Test kann später fortgesetzt werden.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Das Bild ist zu groß"))) << text.toStdString();
    EXPECT_TRUE(stageGone) << "the box stood over the test window";
    EXPECT_TRUE(listCurrent) << "the list does not show the started slot";
    EXPECT_EQ(folder.strings(QStringLiteral("select status1 from student where id=") + id).value(0),
              QStringLiteral("0"));
}

// F5 and then F8 while the presenter greets: the pause and the end are the last things logged, nothing
// more is shown (the greeting's demonstrated click is not played) and the window closes at once.
TEST(WindowFlows, TheAbortIsTheLastThingLogged)
{
    if (!onX())
        GTEST_SKIP() << "needs an X display";
    ScratchDir dir;
    const QString folder = dir.file(QStringLiteral("demo/"));
    DemoContent::build(folder, Cp1252::encode(Secrets::archivePassword()));
    const TozmZipFileSys configFS(folder + QLatin1String(DemoContent::kConfigArchive), false);
    const TozmZipFileSys mediaFS(folder + QLatin1String(DemoContent::kMediaArchive), false);
    const ArchiveContentSource config(configFS);
    const ArchiveContentSource media(mediaFS);
    EngineHarness h;
    h.realPauseDialog = true;
    h.useContent(config, media);
    h.prepareFresh(1, 1);
    qint64 abortedAt = -1;
    bool handShown = false;
    h.script.at(
        "WaitMs(50)", 2, 1,
        [&] {
            QTimer::singleShot(100, &h.window(), [&] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *pause = dynamic_cast<Tpause *>(w); pause && pause->isVisible()) {
                        abortedAt = h.clock.nowMs();
                        QTest::keyClick(pause, Qt::Key_F8);
                        return;
                    }
                }
                ADD_FAILURE() << "no pause dialog";
            });
            h.script.pressKey(Qt::Key_F5);
        },
        QStringLiteral("pause in the greeting, then abort"));
    h.clock.setSleepHook([&](int) {
        if (abortedAt >= 0)
            handShown = true;
    });
    ASSERT_TRUE(h.runTest());
    ASSERT_GE(abortedAt, 0);
    const QList<EngineHarness::Event> events = h.events();
    ASSERT_GE(events.size(), 3);
    EXPECT_EQ(events.mid(events.size() - 2),
              (QList<EngineHarness::Event>{{0, 0, evTestPause, 0}, {0, 0, evTestEnd, 0}}));
    for (const EngineHarness::Event &e : events)
        EXPECT_NE(e.event, evQuestionAsked) << "a question was asked after all";
    EXPECT_FALSE(handShown) << "the demonstrated click was played after the abort";
    EXPECT_LT(h.clock.nowMs() - abortedAt, 300) << "the stage stayed after the abort";
    EXPECT_FALSE(h.window().isVisible());
}

// The balloon launch drops the clicks made before it and nothing else: a key pressed meanwhile is not
// handled inside the launch but right after it.
TEST(WindowFlows, TheLaunchDropsClicksOnly)
{
    if (!onX())
        GTEST_SKIP() << "needs an X display";
    QWidget stage;
    stage.resize(300, 200);
    int clicks = 0;
    QList<int> keys;
    struct Probe final : QObject
    {
        int &clicks;
        QList<int> &keys;
        Probe(int &c, QList<int> &k) : clicks(c), keys(k) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonPress)
                ++clicks;
            if (e->type() == QEvent::KeyPress)
                keys << static_cast<QKeyEvent *>(e)->key();
            return false;
        }
    } probe(clicks, keys);
    stage.installEventFilter(&probe);
    stage.show();
    stage.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage, kStartMs));
    bool ticked = false;
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, [&] { ticked = true; });
    tick.start(0);

    clickOn(&stage);
    xdotool({QStringLiteral("key"), QStringLiteral("F5")});
    QThread::msleep(300); // the X events reach the program's queue
    RealClock clock;
    clock.DropPendingClicks();
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(keys.isEmpty()) << "a key was handled inside the launch";
    EXPECT_FALSE(ticked) << "a timer was handled inside the launch";
    QTest::qWait(200);
    EXPECT_EQ(clicks, 0) << "a click made before the launch arrived after it";
    EXPECT_EQ(keys, QList<int>{Qt::Key_F5});
    EXPECT_TRUE(ticked);
}

// A click queued while a look-up list is imported is handled after the import, whose success is then
// true: the list is whole.
TEST(WindowFlows, AClickDuringTheListImportWaitsForItsEnd)
{
    if (!onX())
        GTEST_SKIP() << "needs an X display";
    ProgramFolder folder;
    std::unique_ptr<TmainForm> window = folder.makeWindow();
    ASSERT_EQ(folder.start(*window), TmainForm::StartupResult::Started);
    window->show();
    window->actIMpExpExecute();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kStartMs));
    const QString listFile = folder.file(QStringLiteral("kiga.xls"));
    {
        XlsWorkbook book;
        XlsSheet &sheet = book.addSheet(QStringLiteral("Liste"));
        for (int row = 1; row <= 50; ++row)
            sheet.setText(row, 1, QStringLiteral("Kita %1").arg(row));
        book.save(listFile);
    }
    auto dialog = std::make_unique<FakeFileDialog>(listFile);
    FakeFileDialog *dialogs = dialog.get();
    ExchangeWiring wiring(folder.dmod(), *window, std::move(dialog));
    ExchangePage *page = window->ts2();
    page->cbbLists->setCurrentIndex(1);

    struct Operator final : MessageSink
    {
        std::function<void()> onQuestion;
        QList<QPair<MessageKind, QString>> shown;
        bool show(MessageKind kind, const QString &text) override
        {
            shown << qMakePair(kind, text);
            if (kind == MessageKind::Question && onQuestion) {
                onQuestion();
                return true;
            }
            return false;
        }
    } person;
    MessageSink *previousSink = setMessageSink(&person);
    // Confirming the import, the operator's next click on "Vorlage exportieren" is already on its way.
    person.onQuestion = [&] {
        dialogs->answer = folder.file(QStringLiteral("vorlage.xls"));
        clickOn(page->btnExportTemplate);
        QThread::msleep(300);
        dialogs->answer = listFile;
    };
    page->btnImportList->click();
    QTest::qWait(300);
    setMessageSink(previousSink);

    ASSERT_GE(person.shown.size(), 2);
    EXPECT_EQ(person.shown[1].second, QStringLiteral("Import der Liste Kindergärten aus %1 wurde durchgeführt.")
                                          .arg(QDir::toNativeSeparators(listFile)));
    EXPECT_EQ(folder.strings(QStringLiteral("select count(*) from kiga")).value(0), QStringLiteral("51"));
    EXPECT_EQ(dialogs->requests.size(), 2) << "the template export did not run after the import";
}

// The month fields of the child dialog take real keys of the X server: Delete deletes, and #, $, % and '
// belong to the characters a number field takes.
TEST(WindowFlows, TypedFieldsTakeTheKeysUsersPress)
{
    if (!onX())
        GTEST_SKIP() << "needs an X display";
    ProgramFolder folder;
    std::unique_ptr<TmainForm> window = folder.makeWindow();
    ASSERT_EQ(folder.start(*window), TmainForm::StartupResult::Started);
    folder.dmod().DB.connect();
    TstudentEdit dialog(folder.dmod(), window.get());
    dialog.setNew(true);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, kStartMs));
    if (!dialog.pnlMore->isVisible())
        QTest::mouseClick(dialog.lblWeitere, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.dbchkkiga->isVisible(); }));
    QTest::mouseClick(dialog.dbchkkiga, Qt::LeftButton, {}, QPoint(6, dialog.dbchkkiga->height() / 2));
    TEditN *months = dialog.dbedtnach1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return months->isVisible(); }));
    months->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return months->hasFocus(); }));
    months->setText(QStringLiteral("123"));
    months->setCursorPosition(0);
    xdotool({QStringLiteral("key"), QStringLiteral("Delete")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return months->text() == QLatin1String("23"); }, kStartMs))
        << months->text().toStdString();
    xdotool({QStringLiteral("type"), QStringLiteral("#a$ %'x")});
    // The keys come one by one; the last one, refused, gets a moment more.
    static_cast<void>(QTest::qWaitFor([&] { return months->text() == QLatin1String("#$%'23"); }, kStartMs));
    QTest::qWait(200);
    EXPECT_EQ(months->text(), QStringLiteral("#$%'23"));
    dialog.reject();
    folder.dmod().DB.disconnect();
}
