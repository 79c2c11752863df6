#pragma once

#include "EngineHarness.h"
#include "JpegWriter.h"
#include "engine/BalloonGame.h"
#include "engine/Clock.h"
#include "engine/IntroParts.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"

#include <QPainter>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

// The presenter as the introduction and the balloon game see him: every call is recorded as
// "item folder width first..last mouse m[ fade][ mouth][ stop][ hidden]" (hidden: the system pointer was
// hidden at the call) and lasts lengthMs of virtual time, cut short as the real one is (a hit, an abort,
// a cut-short step, a navigation key). He keeps his call for the question repeat. With soundOnPlayer
// set, a sound item also plays on the run's player, which goes on by itself when the call ends first.
class PresenterSpy final : public PresenterFigure
{
public:
    explicit PresenterSpy(TestRun &run) : m_run(run) {}

    bool PlayPresenter(const QString &item, const QString &folder, int designWidth, int firstFrame, int lastFrame, bool,
                       int mouse, bool fade, bool withMouth, bool stopAtLast) override
    {
        EngineState &st = m_run.state();
        if (st.pendingNavKey != NavKey::None)
            return false;
        st.BalloonPopped = false;
        if (m_run.tmrRepeat().isEnabled()) {
            m_run.tmrRepeat().setEnabled(false);
            m_run.tmrRepeat().setEnabled(true);
        }
        st.presenterFolder = folder;
        st.presenterWidth = designWidth;
        st.presenterFirstFrame = firstFrame;
        st.presenterLastFrame = lastFrame;
        st.presenterSpokeLast = true;
        QString call = QStringLiteral("%1 %2 %3 %4..%5 mouse %6")
                           .arg(item, folder)
                           .arg(designWidth)
                           .arg(firstFrame)
                           .arg(lastFrame)
                           .arg(mouse);
        if (fade)
            call += QStringLiteral(" fade");
        if (withMouth)
            call += QStringLiteral(" mouth");
        if (stopAtLast)
            call += QStringLiteral(" stop");
        if (st.MouseHidden)
            call += QStringLiteral(" hidden");
        calls << call;
        items << item;
        current = item;
        if (soundOnPlayer && item.endsWith(QLatin1String(".ogg")) && m_run.player()) {
            m_run.player()->openStream(item.toLatin1());
            m_run.player()->play();
        }
        const qint64 end = m_run.clock().nowMs() + lengthMs;
        while (m_run.clock().nowMs() < end && !st.BalloonPopped && !st.abort && !ctx().skipSequence &&
               st.pendingNavKey == NavKey::None)
            m_run.WaitMs(static_cast<unsigned>(qMin<qint64>(25, end - m_run.clock().nowMs())));
        current.clear();
        return !st.abort && !ctx().skipSequence;
    }
    bool PlayTeacher(const QString &) override { return !m_run.state().abort; }
    void ZoomPresenter(int designWidth) override
    {
        calls << QStringLiteral("zoom %1").arg(designWidth);
        m_run.state().figurePlaced = false;
    }
    void HideFigure() override {}
    void ReleaseFrames() override { calls << QStringLiteral("release"); }

    QStringList calls;
    QStringList items;
    QString current; // the item being spoken
    int lengthMs = 1000;
    bool soundOnPlayer = false;

private:
    TestRun &m_run;
};

// The child (or the operator) acts when the run reaches a state: each action waits for its condition,
// checked at every dispatch of the engine, and runs once, in order.
class Child
{
public:
    Child &when(std::function<bool()> condition, std::function<void()> action, QString label)
    {
        m_actions << Action{std::move(condition), std::move(action), std::move(label)};
        return *this;
    }
    bool act()
    {
        if (m_actions.isEmpty() || !m_actions.first().condition())
            return false;
        const Action a = m_actions.takeFirst();
        a.action();
        return true;
    }
    QStringList remaining() const
    {
        QStringList l;
        for (const Action &a : m_actions)
            l << a.label;
        return l;
    }

private:
    struct Action
    {
        std::function<bool()> condition;
        std::function<void()> action;
        QString label;
    };
    QList<Action> m_actions;
};

// A test window whose special parts are the real ones, with the spy presenter, the balloon game's
// pictures in its media content and a scripted child.
class IntroFixture
{
public:
    explicit IntroFixture(const QString &parts, const QString &extraTestKeys = QString())
    {
        h.setTests(QStringLiteral("[general]\nslot1=de\nslot2=tr\n[TEST1]\ntitle=T\nlanguage=1\nver=2\n") +
                   extraTestKeys + parts);
        h.setPart(QStringLiteral("TEIL1"), QStringLiteral("[STEP1]\nident=i1\ncorrect=0\npic0=a\n"));
        addPicture(QStringLiteral("p01\\p0.jpg"), QSize(340, 240), QColor(150, 90, 40), false);
        addPicture(QStringLiteral("p01\\p1.jpg"), QSize(340, 240), QColor(170, 110, 50), false);
        for (const char c : {'b', 'r', 'y', 'g', 'p', 'd', 'f', 'm', 'k', 'o'}) {
            addPicture(QStringLiteral("p00\\b%1.jpg").arg(QLatin1Char(c)), QSize(150, 200), QColor(220, 30, 40), true);
            addPicture(QStringLiteral("p00\\p%1.jpg").arg(QLatin1Char(c)), QSize(150, 200), QColor(240, 160, 40), true);
        }
        for (const char *name : {"pw03a", "pw03b", "pw03c", "pw03d"})
            addPicture(QStringLiteral("img\\%1.jpg").arg(QLatin1String(name)), QSize(300, 300), QColor(60, 90, 200),
                       false);
        h.media.add(QStringLiteral("snd3de\\plopp.ogg"), "plopp");
        RunContext &c = ctx();
        c.balloonMin = 4;
        c.balloonMax = 7;
        c.balloonSerie = 3;
        h.prepareFresh(1, 1);
        TestRun &run = h.run();
        auto spy = std::make_unique<PresenterSpy>(run);
        presenter = spy.get();
        run.setPresenter(std::move(spy));
        h.clock.setPumpHook([this] { return child.act() || h.script.act(h.run()); });
        game().setRandom([] { return 0; });
    }

    BalloonGame &game() { return h.window().balloonGame(); }

    // At the balloon wait with the balloon resting at its place.
    bool balloonResting()
    {
        return h.run().currentWait() == QLatin1String(BalloonGame::BalloonWait) && !game().flight().rising() &&
               game().visibleBalloon().height() > 0;
    }
    // At the practice wait with the clicks open (not while a clicked picture still shakes).
    bool atPracticeWait()
    {
        return h.run().currentWait() == QLatin1String(IntroParts::PracticeWait) && !h.run().state().ClickLock;
    }
    bool saying(const QString &item) { return presenter->current == item; }

    QWidget *widget(const char *name) { return h.window().findChild<QWidget *>(QLatin1String(name)); }
    void hitBalloon()
    {
        QWidget *ball = widget("imgBall");
        QTest::mouseClick(ball, Qt::LeftButton, {}, QPoint(ball->width() / 2, ball->height() / 2));
    }
    void clickBalloonCorner() { QTest::mouseClick(widget("imgBall"), Qt::LeftButton, {}, QPoint(1, 1)); }
    void clickBackground() { QTest::mouseClick(&h.window(), Qt::LeftButton, {}, QPoint(5, 5)); }
    void press(int key) { QTest::keyClick(&h.window(), static_cast<Qt::Key>(key)); }

    // Runs the test; false when it stalled or the child did not finish.
    bool runTest(bool navigationMode = false)
    {
        const bool ok = h.runTest(navigationMode);
        if (!child.remaining().isEmpty()) {
            ADD_FAILURE() << "the child did not finish: " << child.remaining().join(QStringLiteral("; ")).toStdString();
            return false;
        }
        return ok;
    }

    // The balloon events (code 0 to 3, 11, 12) as "code:number[:distance>0]".
    QStringList balloonEvents()
    {
        QStringList list;
        for (const EngineHarness::Event &e : h.events()) {
            if (e.part == -1 && (e.event <= 3 || e.event == 11 || e.event == 12))
                list << QStringLiteral("%1:%2%3").arg(e.event).arg(e.step).arg(e.distance > 0 ? QStringLiteral(":d")
                                                                                              : QString());
        }
        return list;
    }

    EngineHarness h;
    PresenterSpy *presenter = nullptr;
    Child child;

private:
    void addPicture(const QString &entry, const QSize &size, const QColor &colour, bool round)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        if (round)
            p.drawEllipse(QRect(QPoint(15, 10), size - QSize(30, 20)));
        else
            p.drawRect(QRect(QPoint(0, 0), size));
        p.end();
        h.media.add(entry, encodeJpeg(image, 95));
    }
};
