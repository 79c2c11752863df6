#pragma once

#include "foundation/ui/TXImage.h"

#include <QPointer>

class StageMouse;
class TestRun;
class TQImg;

// The demonstrations of practice steps: the hand (imgCursor) glides to a picture of the row and clicks
// it, or a picture is hovered twice. A click demonstration reports no answer, leaves clicks blocked
// and the pointer hidden and parked.
class Demonstrations
{
public:
    Demonstrations(QWidget *stage, TestRun &run, StageMouse &mouse);
    ~Demonstrations();
    Demonstrations(const Demonstrations &) = delete;
    Demonstrations &operator=(const Demonstrations &) = delete;

    void DemoClick(TQImg &picture);
    void DemoHover(TQImg &picture);

    TXImage *hand() const { return m_hand; }

private:
    void playClickSound();
    // Dispatches messages until the picture's zoom or shake has ended (an animated picture only).
    void waitForZoom(TQImg &picture);
    void waitForShake(TQImg &picture);

    TestRun &m_run;
    StageMouse &m_mouse;
    QPointer<TXImage> m_hand;
};
