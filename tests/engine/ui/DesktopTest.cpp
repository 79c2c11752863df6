// The test window and its pause dialog on a real X display (Xvfb) with a window manager (openbox): what
// the window manager draws around the dialog, what the operator's keys do while the dialog plays its
// sample, how the test window takes the front back, and what the stage shows while the end of a run
// waits for another station. Keys come from the X server through xdotool; stacking, the active window
// and frames are read from the window manager's own properties.
#include "EngineHarness.h"
#include "FakeAudioPlayer.h"
#include "engine/TestRun.h"
#include "engine/ui/Tpause.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"
#include "foundation/SampleSound.h"
#include "foundation/Tdmod.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

bool onX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// xdotool as a person's hand on the X server.
void xdotool(const QStringList &args)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << args.join(QLatin1Char(' ')).toStdString();
}

// The numbers of a window property as xprop prints them ("NAME(TYPE) = 1, 2, 3" or "... # 0x1, 0x2");
// empty when the property is not set.
QList<quint64> propertyNumbers(const QStringList &target, const char *property)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), target + QStringList{QLatin1String(property)});
    p.waitForFinished(kStartMs);
    const QString out = QString::fromLatin1(p.readAllStandardOutput());
    qsizetype from = out.indexOf(QLatin1Char('#'));
    if (from < 0)
        from = out.indexOf(QLatin1Char('='));
    QList<quint64> numbers;
    if (from < 0)
        return numbers;
    for (const QString &word : out.mid(from + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const quint64 n = word.trimmed().toULongLong(&ok, 0);
        if (ok)
            numbers << n;
    }
    return numbers;
}

QList<quint64> windowProperty(const QWidget &w, const char *property)
{
    return propertyNumbers({QStringLiteral("-id"), QString::number(w.winId())}, property);
}

quint64 activeWindow()
{
    return propertyNumbers({QStringLiteral("-root")}, "_NET_ACTIVE_WINDOW").value(0);
}

// Another program's window that the operator has brought to the front.
class OtherWindow final : public QWidget
{
public:
    OtherWindow()
    {
        setWindowTitle(QStringLiteral("Anderes Programm"));
        setGeometry(100, 100, 400, 300);
        show();
        raise();
        activateWindow();
    }
};

} // namespace

// The window manager draws no frame around the pause dialog, so no minimise, maximise or close button;
// the dialog shows its caption and border itself.
TEST(Desktop, ThePauseDialogHasNoBorderIcons)
{
    if (!onX())
        GTEST_SKIP() << "needs an X display";
    Tpause d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, kStartMs));
    // The window manager sets the extents once it manages the window.
    ASSERT_TRUE(QTest::qWaitFor([&d] { return !windowProperty(d, "_NET_FRAME_EXTENTS").isEmpty(); }, kStartMs));
    EXPECT_EQ(windowProperty(d, "_NET_FRAME_EXTENTS"), (QList<quint64>{0, 0, 0, 0}))
        << "the window manager draws a frame with its buttons";
    const QList<quint64> motif = windowProperty(d, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3);
    EXPECT_TRUE(motif[0] & 2) << "no decorations hint";
    EXPECT_EQ(motif[2], 0u) << "decorations asked for";

    const QImage shot = d.screen()->grabWindow(0).toImage();
    const QPoint caption = d.frameGeometry().topLeft() + QPoint(d.width() / 2, 10);
    EXPECT_EQ(shot.pixelColor(caption), d.palette().color(QPalette::Highlight)) << "the dialog's own caption";
    EXPECT_EQ(d.height(), Tpause::CollapsedHeight);
    d.done(2);
}

// F5 and F8 pressed while the dialog plays its sample take effect once the sample has ended; the last
// key pressed counts.
TEST(Desktop, KeysDuringTheSampleActWhenItHasEnded)
{
    if (!onX())
        GTEST_SKIP() << "needs an X display";
    const SampleSoundServices saved = sampleSoundServices();
    sampleSoundServices().makePlayer = [] { return std::make_unique<FakeAudioPlayer>(); };
    sampleSoundServices().readEntry = [](const QString &) { return QByteArray("ogg"); };
    const struct
    {
        QStringList keys;
        int result;
    } cases[] = {
        {{QStringLiteral("F5")}, 1}, {{QStringLiteral("F8")}, 2}, {{QStringLiteral("F8"), QStringLiteral("F5")}, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys.join(QLatin1Char(' ')).toStdString());
        Tpause d;
        bool openWhilePlaying = false;
        bool stillPlaying = false;
        QTimer::singleShot(0, &d, [&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d, kStartMs));
            // The sample plays inside the click; the keys come meanwhile.
            QTimer::singleShot(0, &d, [&] {
                for (const QString &key : c.keys)
                    xdotool({QStringLiteral("key"), key});
                QTest::qWait(300);
                openWhilePlaying = d.isVisible();
                AudioPlayer *sample = ctx().samplePlayer;
                stillPlaying = sample && sample->isPlaying();
                if (sample)
                    static_cast<FakeAudioPlayer *>(sample)->advance(1000); // the sample ends
            });
            d.findChild<QToolButton *>(QStringLiteral("btnPlaySample"))->click();
        });
        const int result = d.exec();
        EXPECT_TRUE(openWhilePlaying) << "the dialog closed during the sample";
        EXPECT_TRUE(stillPlaying) << "the key stopped the sample";
        EXPECT_EQ(result, c.result);
    }
    sampleSoundServices() = saved;
}

namespace {

// A test window shown full-screen as a run shows it.
struct ShownStage
{
    EngineHarness h;
    ShownStage()
    {
        TtestEngine3 &w = h.window();
        if (const QScreen *s = w.screen())
            w.setGeometry(s->geometry());
        w.showFullScreen();
        active = QTest::qWaitForWindowActive(&w, kStartMs);
    }
    bool active = false;
    // Lets the focus timer have its turns: the virtual time moves on 300 ms, then the window manager has
    // real time to act: until the stage is in front where it takes the front back, a while where not.
    void focusTimerTurns(bool frontTaken)
    {
        h.clock.runUntil(h.clock.nowMs() + 300);
        if (frontTaken)
            static_cast<void>(QTest::qWaitFor([this] { return activeWindow() == h.window().winId(); }, kStartMs));
        else
            QTest::qWait(500);
    }
};

} // namespace

// The focus timer brings the test window back to the front when another window took it, and hides the
// pointer again while clicks are blocked; it rests in developer mode and while the pointer is hidden.
TEST(Desktop, TheFocusTimerTakesTheFrontBack)
{
    if (!onX())
        GTEST_SKIP() << "needs an X display";
    const struct
    {
        const char *name;
        bool devMode, pointerHidden, clicksBlocked;
        bool frontTaken, pointerHiddenAfter;
    } cases[] = {
        {"clicks blocked", false, false, true, true, true},
        {"clicks allowed", false, false, false, true, false},
        {"developer mode", true, false, true, false, false},
        {"pointer hidden", false, true, true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShownStage stage;
        ASSERT_TRUE(stage.active);
        TtestEngine3 &w = stage.h.window();
        EngineState &st = w.state();
        ctx().devMode = c.devMode;
        st.ClickLock = c.clicksBlocked;
        if (c.pointerHidden)
            w.run().SetClickMode(false, false);
        ASSERT_EQ(st.MouseHidden, c.pointerHidden);
        OtherWindow other;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other, kStartMs));
        ASSERT_EQ(activeWindow(), other.winId());

        stage.focusTimerTurns(c.frontTaken);
        EXPECT_EQ(activeWindow() == w.winId(), c.frontTaken);
        EXPECT_EQ(activeWindow() == other.winId(), !c.frontTaken);
        EXPECT_EQ(st.MouseHidden, c.pointerHiddenAfter);
        EXPECT_EQ(stage.h.pointer.isHidden(), c.pointerHiddenAfter);
        ctx().devMode = false;
        st.ClickLock = false;
        w.run().SetClickMode(true, false);
    }
}

// With the main database held by another station at the end of a run, every attempt to mark the slot
// complete waits the busy time-out once, and the stage shows the wait pointer from the first attempt on
// until the operator is told.
TEST(Desktop, AnEndThatWaitsForAnotherStationShowsTheWaitPointer)
{
    if (!onX())
        GTEST_SKIP() << "needs an X display";
    EngineHarness h;
    h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=T\nlanguage=1\npart1=TEIL1\n"));
    h.setPart(QStringLiteral("TEIL1"), QStringLiteral("[STEP1]\ncorrect=1\npic0=a\npic1=b\n"));
    h.prepareFresh(1, 1);
    constexpr int busyMs = 600;
    Tdmod &d = h.data.dmod();
    d.DB.setTimeOut(busyMs);
    std::unique_ptr<DatabaseFileLock> otherStation;
    h.script
        .at(
            TestRun::AnswerWait, 1, 1, [&] { otherStation = std::make_unique<DatabaseFileLock>(d.DB.database()); },
            QStringLiteral("another station takes the database"))
        .click(1, 1, 1);
    QList<qint64> attemptMs;
    QList<bool> waitPointer;
    QElapsedTimer attempt;
    attempt.start();
    h.clock.setSleepHook([&](int) {
        attemptMs << attempt.restart();
        const QCursor *cursor = QGuiApplication::overrideCursor();
        waitPointer << (cursor && cursor->shape() == Qt::WaitCursor);
    });
    bool waitPointerAtMessage = true;
    h.messages.onShow = [&] {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        waitPointerAtMessage = cursor && cursor->shape() == Qt::WaitCursor;
    };
    ASSERT_TRUE(h.runTest());
    h.clock.setSleepHook(nullptr);
    otherStation.reset();

    EXPECT_EQ(h.messages.errors, QStringList{TtestEngine3::completionFailedMessage()});
    EXPECT_EQ(h.slotStatus(1), QStringLiteral("0"));
    ASSERT_EQ(attemptMs.size(), 10) << "eleven attempts, a pause after each but the last";
    EXPECT_EQ(waitPointer, QList<bool>(10, true));
    EXPECT_FALSE(waitPointerAtMessage);
    // Each attempt waits for the database once: the pauses between them pass on the virtual clock, so an
    // attempt that waited twice would take 2 * busyMs here.
    for (qint64 ms : attemptMs.mid(1)) {
        EXPECT_GE(ms, busyMs * 3 / 4);
        EXPECT_LT(ms, busyMs * 7 / 4);
    }
}
