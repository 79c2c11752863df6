#pragma once

#include <QPoint>
#include <QSize>
#include <functional>

// Where the balloon game stands on the stage: the client area, the left panel's width (the stage is the
// area right of it) and the height of the chest at its bottom.
struct BalloonGeometry
{
    QSize client;
    int leftPanel = 0;
    int chestHeight = 0;
};

// The flight of one balloon, tick by tick of the 25 ms balloon timer, in whole pixels as the stage
// counts: it rises from the chest's middle, straight at first and then swinging ever faster towards its
// resting column (1/5 .. 4/5 of the stage), arrives after 33 or 34 ticks 10 % below the top edge and
// from then on is drawn every third tick at an offset of -1 or 0 pixels around its resting place.
class BalloonFlight
{
public:
    // What one tick did.
    struct Tick
    {
        bool place = false;         // draw the balloon with its centre x and top at `at`
        QPoint at;
        bool settled = false;       // this tick brought it to its resting height
        bool releaseClicks = false; // from the fifth tick on (and on the first ticks of a rest)
    };

    void Start(const BalloonGeometry &geometry, int column);
    // random() gives 0 or 1 (the jitter of each axis).
    Tick Advance(const std::function<int()> &random);

    bool rising() const { return m_y > m_targetY; }
    // Centre x and top of the stored position (the jitter does not change it).
    QPoint position() const { return {m_x, m_y}; }
    QPoint target() const { return {m_targetX, m_targetY}; }
    QPoint step() const { return {m_stepX, m_stepY}; }
    int tick() const { return m_tick; }

private:
    int m_x = 0;
    int m_y = 0;
    int m_targetX = 0;
    int m_targetY = 0;
    int m_stepX = 0;
    int m_stepY = 0;
    int m_tick = 0;
};

// Height of the balloon picture that shows when its top stands at top: the picture is cut at the line 45 %
// down the chest, so the balloon rises out of the chest (0 while it is inside).
int VisibleBalloonHeight(int fullHeight, const BalloonGeometry &geometry, int top);

// Distance of a click from the balloon's centre (dx, dy in client pixels) in design pixels at the layout
// scale, rounded halves to even; 0 for the centre itself or when it cannot be computed.
int BalloonMissDistance(double dx, double dy, int layoutScale);
