#pragma once

#include "StageFrame.h"
#include "foundation/ui/TXImage.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class EngineTimer;
class PictureSet;
class TestRun;

struct PictureOptions
{
    bool animated = false; // hover zooms and a click shakes; otherwise hover swaps and a click flashes
    bool usebw = false;    // the resting picture is always the normal picture
    bool isStatic = false; // reacts to neither hover nor click
    bool chosen = false;   // review: this picture was the stored answer
    bool correct = false;  // review: this picture is the right one
};

// Colour of the result frame: green for the chosen right picture, red for a chosen wrong one, lime for
// the right one not chosen, amber for the frame a click on a still picture flashes.
QColor ResultFrameColour(bool chosen, bool correct);

// One answer picture of the row: the picture control with its normal and alternative picture, the result
// and hover frames, the zoom (10 ms) and shake (50 ms) timers on the engine's clock, and the click
// callback into the test window. A picture whose entry is missing stays an empty, clickable box of the
// box size that neither zooms nor swaps.
class TQImg
{
public:
    using ClickCallback = std::function<void(int index)>;

    // The box is 2 x size by size; the picture is fitted into it and placed at (left, top). name is the
    // content path without extension ("img\\ball"). pictures: the set already being prepared for name,
    // size and usebw; when none is given, the picture reads its own.
    TQImg(TestRun &run, QWidget *owner, ClickCallback callback, const QString &name, int index, int left, int top,
          int size, const PictureOptions &options, std::shared_ptr<const PictureSet> pictures = nullptr);
    ~TQImg();
    TQImg(const TQImg &) = delete;
    TQImg &operator=(const TQImg &) = delete;

    void PictureEnter();
    // The hover of a demonstration: also while the pointer is hidden; the demonstration's hand stays
    // in front of the grown picture.
    void PictureEnterDemo(QWidget *cursor);
    void PictureLeave();
    // A click; a demonstration click passes the click lock and reports nothing.
    void PictureMouseDown(bool demonstration);

    void SetPictureLeft(int left);
    int PictureWidth() const;
    // Top + height.
    int PictureBottom() const;
    void ShowPictureControl();
    // The alternative picture when there is one, else the normal picture (both at twice the box size).
    const QImage &HoverSource() const;

    TXImage *control() const { return m_control; }
    QRect geometry() const;
    int index() const { return m_index; }
    const QString &name() const { return m_name; }
    const PictureOptions &options() const { return m_options; }
    bool hasPicture() const;
    QSize naturalSize() const { return m_natural; }
    bool zooming() const;
    bool shaking() const;
    bool busy() const { return m_busy; }

private:
    bool inert() const { return m_options.isStatic || m_options.chosen || m_options.correct; }
    bool pointerAway() const;
    void enter(QWidget *cursor);
    void show(const QImage &source, const QSize &size);
    void placeHoverFrame();
    void ZoomTick();
    void ShakeTick();

    TestRun &m_run;
    ClickCallback m_callback;
    QString m_name;
    int m_index;
    PictureOptions m_options;
    QPointer<StageFrame> m_resultFrame;
    QPointer<StageFrame> m_hoverFrame;
    QPointer<TXImage> m_control;
    // The normal and alternative picture at twice the box size, kept here.
    std::shared_ptr<const PictureSet> m_pictures;
    QPoint m_home;
    QSize m_natural;
    int m_shakeBase = 0;
    int m_zoomCounter = 0;
    int m_shakeCounter = 0;
    int m_shakeTag = 0;
    bool m_busy = false;
    std::unique_ptr<EngineTimer> m_zoomTimer;
    std::unique_ptr<EngineTimer> m_shakeTimer;
};
