// How errors reach the operator, on a real X display with a window manager: what the boxes and the
// exception dialog say, that they stand on top, and that the children list survives a failed reload.
#include "AdminFixture.h"
#include "OtherStation.h"
#include "XDesktop.h"
#include "admin/StudentListModel.h"
#include "admin/ui/ChildrenList.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "foundation/ui/MessageBoxSink.h"
#include "foundation/ui/TExceptionDialog.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <gtest/gtest.h>

using namespace XDesktop;

namespace {

// What a person saw of a box or dialog: its text, whether it stood on top and was the active window.
struct Seen
{
    QString text;
    bool onTop = false;
    bool active = false;
    bool done = false;
};

// Waits for the window that find() returns, inside whatever modal loop is running, notes what is seen
// once the window manager has settled, and answers it with a real Return.
class Eyes
{
public:
    Eyes(std::function<QWidget *()> find, std::function<QString(QWidget *)> text) : m_find(std::move(find))
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this, text] {
            QWidget *w = m_find();
            if (!w || seen.done)
                return;
            m_timer.stop();
            waitForFront(w->winId(), 600);
            seen.text = text(w);
            seen.onTop = topWindow() == w->winId();
            seen.active = activeWindow() == w->winId();
            seen.done = true;
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        });
        m_timer.start();
    }
    bool waitDone()
    {
        return QTest::qWaitFor([this] { return seen.done && !m_find(); }, kStartMs);
    }

    Seen seen;

private:
    std::function<QWidget *()> m_find;
    QTimer m_timer;
};

Eyes boxEyes()
{
    return Eyes([]() -> QWidget * { return shownBox(); },
                [](QWidget *w) { return static_cast<QMessageBox *>(w)->text(); });
}

TExceptionDialog *shownExceptionDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<TExceptionDialog *>(w); d && d->isVisible() && d->DetailsBtn->isEnabled())
            return d;
    }
    return nullptr;
}

QString lockedText(const QString &file)
{
    return QStringLiteral("Auf die Datenbank ") + file +
           QStringLiteral(" kann zur Zeit nicht zugegriffen werden, weil sie gesperrt ist, vermutlich von einer "
                          "anderen Station. Bitte versuchen Sie es gleich noch einmal. Meldung von SQLite: database "
                          "is locked");
}

// The main window of a started program folder, on screen, with real message boxes.
class ErrorFlows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!onX())
            GTEST_SKIP() << "needs an X display";
    }
    void TearDown() override
    {
        if (m_previousSink)
            setMessageSink(m_previousSink);
    }

    void showWindow()
    {
        window = folder.makeWindow();
        ASSERT_EQ(folder.start(*window), TmainForm::StartupResult::Started);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kStartMs));
        m_boxes.setMainWindow(window.get());
        m_previousSink = setMessageSink(&m_boxes);
        // Another station's lock is given up on soon.
        folder.dmod().DB.setTimeOut(200);
    }

    QWidget *toolButton(const char *action)
    {
        window->appEventsIdle();
        return window->findChild<QToolBar *>(QStringLiteral("tlb1"))
            ->widgetForAction(window->action(QLatin1String(action)));
    }

    QStringList surnames()
    {
        QStringList out;
        for (int r = 0; r < window->lv()->model()->rowCount(); ++r)
            out << window->lv()->model()->cellText(r, 0);
        return out;
    }

    ProgramFolder folder;
    std::unique_ptr<TmainForm> window;

private:
    MessageBoxSink m_boxes;
    MessageSink *m_previousSink = nullptr;
};

} // namespace

// The boxes of the actions begin with a German sentence that names the file; SQLite's text follows.
TEST_F(ErrorFlows, TheBoxesSayInGermanWhatFailedWithWhichFile)
{
    const QString id = folder.addStudent(QStringLiteral("Berger"), QStringLiteral("Mia"), QStringLiteral("2019-3-5"));
    folder.writeFile(QStringLiteral("data/result%1.db").arg(id), "das ist Text, keine Datenbank\n");
    showWindow();
    window->lv()->selectRow(0);
    window->lv()->lvClick();

    {
        Eyes eyes = boxEyes();
        clickOn(toolButton("actRunTest"));
        ASSERT_TRUE(eyes.waitDone()) << "no box";
        EXPECT_EQ(eyes.seen.text, QStringLiteral("Die Datei ") + folder.dataDir() +
                                      QStringLiteral("result%1.db kann nicht gelesen werden, weil sie keine Datenbank "
                                                     "ist. Meldung von SQLite: file is not a database")
                                          .arg(id));
        EXPECT_TRUE(eyes.seen.onTop);
        EXPECT_TRUE(eyes.seen.active);
    }

    OtherStation station(folder.dataDir(), QStringLiteral("station2"));
    ASSERT_EQ(station.reply(), QStringLiteral("held"));
    ASSERT_TRUE(station.holdDatabase(folder.dataDir() + QStringLiteral("data.db")));
    Eyes eyes = boxEyes();
    clickOn(toolButton("actRefresh"));
    ASSERT_TRUE(eyes.waitDone()) << "no box";
    EXPECT_EQ(eyes.seen.text, lockedText(folder.dataDir() + QStringLiteral("data.db")));
    EXPECT_TRUE(eyes.seen.onTop);
    EXPECT_EQ(surnames(), QStringList{QStringLiteral("Berger")});
}

// A header click while another station holds the database beyond the busy time-out: the exception
// dialog says so, and behind it the list keeps its rows and its arrow. Once the database is free, the
// same click sorts.
TEST_F(ErrorFlows, AHeaderClickWhileTheDatabaseIsHeldKeepsTheList)
{
    folder.addStudent(QStringLiteral("Berg"), QStringLiteral("Zoe"), QStringLiteral("2019-10-2"));
    folder.addStudent(QStringLiteral("Adler"), QStringLiteral("Max"), QStringLiteral("2019-9-30"));
    showWindow();
    ChildrenList *lv = window->lv();
    QHeaderView *header = lv->view()->horizontalHeader();
    const auto clickHeader = [&](int column) {
        clickAt(header->viewport()->mapToGlobal(
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2)));
    };
    const QStringList shown = surnames();
    ASSERT_EQ(shown, (QStringList{QStringLiteral("Adler"), QStringLiteral("Berg")}));

    OtherStation station(folder.dataDir(), QStringLiteral("station2"));
    ASSERT_EQ(station.reply(), QStringLiteral("held"));
    ASSERT_TRUE(station.holdDatabase(folder.dataDir() + QStringLiteral("data.db")));
    QStringList behindTheDialog;
    Eyes eyes([]() -> QWidget * { return shownExceptionDialog(); },
              [&](QWidget *w) {
                  behindTheDialog = surnames();
                  return static_cast<TExceptionDialog *>(w)->TextLabel->toPlainText();
              });
    clickHeader(1);
    ASSERT_TRUE(eyes.waitDone()) << "no exception dialog";
    EXPECT_EQ(eyes.seen.text, lockedText(folder.dataDir() + QStringLiteral("data.db")) + QLatin1Char('.'));
    EXPECT_TRUE(eyes.seen.onTop);
    EXPECT_TRUE(eyes.seen.active);
    EXPECT_EQ(behindTheDialog, shown);
    EXPECT_EQ(surnames(), shown);
    EXPECT_EQ(lv->model()->columnImage(0), 1);
    EXPECT_EQ(lv->model()->columnImage(1), -1);

    station.send("commit");
    ASSERT_EQ(station.reply(), QStringLiteral("released"));
    clickHeader(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lv->model()->columnImage(1) == 1; }, kStartMs));
    EXPECT_EQ(surnames(), (QStringList{QStringLiteral("Adler"), QStringLiteral("Berg")}));
    EXPECT_EQ(lv->model()->columnImage(0), -1);
}

// A start that fails shows the exception dialog on top, and its report is in the exception log.
TEST_F(ErrorFlows, AFailedStartIsShownAndLogged)
{
    ScratchDir cache;
    const ScopedEnv env("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    QFile::remove(folder.dataDir() + QStringLiteral("data.db"));
    window = folder.makeWindow();
    Eyes eyes([]() -> QWidget * { return shownExceptionDialog(); },
              [](QWidget *w) { return static_cast<TExceptionDialog *>(w)->TextLabel->toPlainText(); });
    EXPECT_EQ(folder.start(*window), TmainForm::StartupResult::Failed);
    ASSERT_TRUE(eyes.waitDone()) << "no exception dialog";
    const QString expected = QStringLiteral("Beim Programmstart ist folgender Fehler aufgetreten: Die Datenbank ") +
                             folder.dataDir() +
                             QStringLiteral("data.db kann nicht geöffnet werden, weil die Datei nicht vorhanden ist.");
    EXPECT_EQ(eyes.seen.text, expected);
    EXPECT_TRUE(eyes.seen.onTop);
    EXPECT_TRUE(eyes.seen.active);
    window->discard();
    QFile log(cache.file(QStringLiteral("zunderfeld/") +
                         QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                         QStringLiteral(".log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).startsWith(expected + QStringLiteral("\r\n")));
}
