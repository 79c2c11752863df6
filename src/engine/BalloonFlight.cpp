/*
 * Computes one balloon's flight tick by tick in whole pixels, how much of its picture shows above
 * the chest cut, and a miss click's distance from its centre.
 */
#include "BalloonFlight.h"

#include "EngineMath.h"

#include <cmath>
#include <limits>

namespace {

// Ticks of the rise; the remainder of the divisions adds one more.
constexpr int kRiseTicks = 33;

} // namespace

void BalloonFlight::Start(const BalloonGeometry &geometry, int column)
{
    const int stageWidth = geometry.client.width() - geometry.leftPanel;
    // A client 1000 wide with a left panel of 200 gives a stage of 800, and columns 0 to 3 at x
    // 360, 520, 680 and 840.
    m_targetX = (stageWidth / 5) * (column + 1) + geometry.leftPanel;
    m_targetY = MulDiv(geometry.client.height(), 10, 100);
    m_x = geometry.leftPanel + stageWidth / 2;
    m_y = geometry.client.height() - geometry.chestHeight / 2;
    // Integer division truncates towards zero, as the stage's arithmetic does.
    m_stepY = (m_targetY - m_y) / kRiseTicks;
    m_stepX = (m_targetX - m_x) / kRiseTicks;
    m_tick = 0;
}

BalloonFlight::Tick BalloonFlight::Advance(const std::function<int()> &random)
{
    Tick t;
    ++m_tick;
    t.releaseClicks = m_tick > 4;
    if (rising()) {
        // The sideways step is half of m_stepX for ticks 1 to 11, whole for 12 to 22 and one and a
        // half after that.
        const int dx = m_tick <= 11 ? m_stepX / 2 : m_tick <= 22 ? m_stepX : (3 * m_stepX) / 2;
        m_x += dx;
        m_y += m_stepY;
        t.place = true;
        t.at = {m_x, m_y};
        t.settled = !rising();
    } else if (m_tick > 2) {
        m_tick = 0;
        t.place = true;
        t.at = {m_x + random() - 1, m_y + random() - 1};
    }
    return t;
}

int VisibleBalloonHeight(int fullHeight, const BalloonGeometry &geometry, int top)
{
    const int h = geometry.client.height();
    // Height 600, chest 100, top 400: 600 - 55 - 400 - 30 = 115, so at most 115 pixels show.
    const int cut = h - (geometry.chestHeight * 55) / 100 - top - MulDiv(h, 5, 100);
    return qMax(0, qMin(fullHeight, cut));
}

int BalloonMissDistance(double dx, double dy, int layoutScale)
{
    const double squared = dx * dx + dy * dy;
    // The negated tests also catch NaN.
    if (!(squared > 0) || layoutScale <= 0)
        return 0;
    const double distance = std::sqrt(squared) / layoutScale * 100;
    if (!(distance < std::numeric_limits<int>::max()))
        return 0;
    return RoundHalfEven(distance);
}
