#pragma once

#include "BalloonFlight.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class BalloonStage;
class TestRun;

// The introduction's balloon phase ends after the hit that brings the hits to max, or to at least min
// when the last `serie` hits came without a miss between them.
class IntroBalloonScore
{
public:
    IntroBalloonScore(int min, int max, int serie) : m_min(min), m_max(max), m_serie(serie) {}
    // A wait ended without a hit (a miss, or a click on the presenter or the chest): the series breaks.
    void Miss() { m_series = 0; }
    // Counts a hit; true when it ends the phase.
    bool Hit();
    // Hits counted so far.
    int hits() const { return m_hits; }

private:
    int m_min;
    int m_max;
    int m_serie;
    int m_hits = 0;
    int m_series = 0;
};

// The balloon game that teaches the mouse: a balloon rises out of the chest at the bottom of the stage to
// one of four resting places and hovers there until the child pops it with a click on the balloon
// itself; the presenter speaks the instructions and hints, and every launch, arrival, hit and miss is
// logged. It serves the special part BALLONGAME, a free game until the run is aborted, and the
// introduction's balloon phase, which ends by the balloon thresholds of the run context.
class BalloonGame
{
public:
    // Names of the waits (TestRun::currentWait).
    static constexpr const char *BalloonWait = "balloon wait";
    static constexpr const char *PopWait = "balloon pop";

    BalloonGame(TestRun &run, BalloonStage &stage);
    ~BalloonGame();
    BalloonGame(const BalloonGame &) = delete;
    BalloonGame &operator=(const BalloonGame &) = delete;

    // The special part: returns when the run is aborted, a presenter item fails or a navigation key is
    // pending (Right and Down are used up here, so the next part follows).
    void RunBalloonGame();
    // Phase 2 of the introduction.
    void IntroBalloonPhase();

    // Mouse handlers of the balloon (pos relative to its picture), the presenter's figure and mouth, and
    // the chest or the presenter's mouse picture.
    void imgBallMouseDown(const QPoint &pos);
    void imgAniMouseDown();
    void imgMundMouseDown();
    void imgMausMouseDown();
    // The balloon's rectangle while it shows, else a null rectangle (background clicks measure from it).
    QRect visibleBalloon() const;

    void HideChest();
    void HideBalloon();
    // pb1 shows until the presenter's frames have loaded.
    void showProgress();
    void ShowChest();
    void StartBalloon(int number, int column);
    void PlaceBalloon(int centreX, int top);
    // The balloon timer's handler.
    void Timer1Timer();

    // Ten colours (true) or two; the balloon game sets it, the introduction's explanation clears it.
    bool colourfulBalloons() const { return m_colourful; }
    void setColourfulBalloons(bool on) { m_colourful = on; }
    const BalloonFlight &flight() const { return m_flight; }
    int balloonNo() const { return m_balloonNo; }
    // The jitter's random source (0 or 1 per call); tests make it fixed.
    void setRandom(std::function<int()> random) { m_random = std::move(random); }

private:
    enum class Caller
    {
        Game,
        Intro
    };
    class FlightOff;

    void play(Caller caller);
    // The pop after a hit; false when a presenter item failed. Sets end when the introduction's phase ends.
    bool pop(Caller caller, IntroBalloonScore &score, int &gameHits, bool &end);
    bool say(const QString &item, int firstFrame, int lastFrame);
    void waitWhilePlaying();
    // Clicks made before a launch never count for the new balloon.
    void flushMouse();
    bool ignoresClicks() const;
    QString balloonEntry(bool popped) const;
    QImage loadPicture(const QString &entry, const QSize &box, bool antiAlias, int whitenThreshold) const;
    BalloonGeometry geometry() const;

    TestRun &m_run;
    BalloonStage &m_stage;
    BalloonFlight m_flight;
    std::function<int()> m_random;
    QSize m_balloonBox;
    QSize m_chestBox;
    int m_fullHeight = 0;
    int m_colour = 0;
    int m_balloonNo = 0;
    int m_count = 0;
    int m_column = 0;
    bool m_colourful = false;
    bool m_balloonHit = false;
    // The balloon in flight was hit: its timer no longer releases the clicks.
    bool m_flightHit = false;
    bool m_presenterClicked = false;
    bool m_chestClicked = false;
    bool m_flushing = false;
};
