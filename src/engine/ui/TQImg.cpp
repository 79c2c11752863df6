/*
 * Runs one answer picture of the row: a TXImage control with two StageFrame outlines behind it,
 * one in the result colours and one grey for hover. Entering and leaving swap between the hover
 * picture and the normal one. For animated pictures they instead start the 10 ms zoom timer, whose
 * counter NextZoomStep moves from 30 or -30 toward 0. A press either starts a four-tick 50 ms
 * shake that reports at its end, or flashes the result frame for half a second and then reports.
 * Demonstration presses never report. EngineState's ClickLock, MouseHidden and DemoRunning gate
 * these handlers.
 */
#include "TQImg.h"

#include "StageFrame.h"
#include "engine/Clock.h"
#include "engine/ContentSource.h"
#include "engine/PictureMath.h"
#include "engine/PictureSet.h"
#include "engine/StageGeometry.h"
#include "engine/TestRun.h"
#include "foundation/ui/TXImage.h"

namespace {

constexpr int kResultPen = 8;
constexpr int kHoverPen = 2;
constexpr int kZoomStart = 30;
constexpr int kShakeTicks = 4;
// Any tag at or below -999 marks a demonstration shake, whose end reports nothing.
constexpr int kDemonstrationTag = -9999;
constexpr int kFlashMs = 500;

// A handler of the picture control: nothing it throws leaves it.
template <typename Handler> auto guarded(const char *what, Handler handler)
{
    // The handler is captured by copy, so the returned lambda stays valid after guarded returns.
    return [what, handler] {
        try {
            handler();
        } catch (const std::exception &e) {
            qWarning("Picture %s failed: %s", what, e.what());
        }
    };
}

} // namespace

QColor ResultFrameColour(bool chosen, bool correct)
{
    // Chosen pictures get dark green when correct and red when not. Unchosen ones get bright green
    // when correct and amber otherwise.
    if (chosen)
        return correct ? QColor(0x00, 0x80, 0x00) : QColor(0xFF, 0x00, 0x00);
    return correct ? QColor(0x00, 0xFF, 0x00) : QColor(0xFF, 0xCC, 0x00);
}

TQImg::TQImg(TestRun &run, QWidget *owner, ClickCallback callback, const QString &name, int index, int left, int top,
             int size, const PictureOptions &options, std::shared_ptr<const PictureSet> pictures)
    : m_run(run), m_callback(std::move(callback)), m_name(name), m_index(index), m_options(options),
      m_pictures(pictures ? std::move(pictures)
                          : std::make_shared<const PictureSet>(run.media(), name, size, options.usebw))
{
    // Each entry is decoded once (a broken one raises before any widget exists) and fitted into the box
    // and, off this thread, into the box of twice its size.
    const QImage &resting = m_pictures->resting();
    if (!hasPicture())
        qWarning("The picture \"%s\" is missing: an empty box stands in its place.", qUtf8Printable(name));

    // Created in stacking order: result frame, hover frame, picture on top.
    m_resultFrame = new StageFrame(owner, kResultPen, ResultFrameColour(options.chosen, options.correct));
    m_resultFrame->setObjectName(QStringLiteral("picture%1Frame").arg(index));
    m_resultFrame->hide();
    m_hoverFrame = new StageFrame(owner, kHoverPen, QColor(0xBB, 0xBB, 0xBB));
    m_hoverFrame->setObjectName(QStringLiteral("picture%1Hover").arg(index));
    m_hoverFrame->hide();

    m_control = new TXImage(owner);
    m_control->setObjectName(QStringLiteral("picture%1").arg(index));
    m_control->hide();
    QObject::connect(m_control, &TXImage::OnMouseEnter, m_control, guarded("hover", [this] { PictureEnter(); }));
    QObject::connect(m_control, &TXImage::OnMouseLeave, m_control, guarded("leave", [this] { PictureLeave(); }));
    QObject::connect(m_control, &TXImage::OnMouseDown, m_control,
                     guarded("click", [this] { PictureMouseDown(false); }));
    m_zoomTimer = run.clock().createTimer(10);
    m_zoomTimer->setHandler([this] { ZoomTick(); });
    m_shakeTimer = run.clock().createTimer(50);
    m_shakeTimer->setHandler([this] { ShakeTick(); });

    // Auto-size is off while the resting picture goes into a box of 2 x size by size, then turned
    // on, so the control takes the picture's own size. m_natural keeps that size for zooming and
    // leaving.
    m_control->setAutoSize(false);
    m_control->resize(2 * size, size);
    m_control->setPicture(resting);
    m_control->setAutoSize(true);
    m_natural = m_control->size();
    m_control->move(left, top);
    m_home = QPoint(left, top);
    // The result frame gets a 10-pixel margin here, which SetPictureLeft keeps when it moves the
    // frame.
    if (options.chosen || options.correct) {
        m_resultFrame->setGeometry(geometry().adjusted(-10, -10, 10, 10));
        m_resultFrame->raise();
    }
}

TQImg::~TQImg()
{
    // The timers are reset before the widgets are deleted, because their handlers use the control
    // and frames. The QPointers skip widgets the owner already deleted.
    m_zoomTimer.reset();
    m_shakeTimer.reset();
    delete m_control.data();
    delete m_hoverFrame.data();
    delete m_resultFrame.data();
}

QRect TQImg::geometry() const
{
    return m_control->geometry();
}

bool TQImg::zooming() const
{
    return m_zoomTimer->isEnabled();
}

bool TQImg::shaking() const
{
    return m_shakeTimer->isEnabled();
}

bool TQImg::hasPicture() const
{
    return m_pictures->hasPicture();
}

const QImage &TQImg::HoverSource() const
{
    // When there is no alternative image, hovering shows the normal one.
    return m_pictures->alternative().isNull() ? m_pictures->normal() : m_pictures->alternative();
}

// While the pointer is hidden only a demonstration moves the pictures.
bool TQImg::pointerAway() const
{
    const EngineState &st = m_run.state();
    return st.MouseHidden && !st.DemoRunning;
}

void TQImg::PictureEnter()
{
    if (inert() || pointerAway())
        return;
    enter(nullptr);
}

// A demonstration's entry skips pointerAway, so it works while the pointer is hidden.
void TQImg::PictureEnterDemo(QWidget *cursor)
{
    if (inert())
        return;
    enter(cursor);
}

void TQImg::enter(QWidget *cursor)
{
    if (!hasPicture())
        return;
    // The frame is raised, then the control, which keeps the picture above its frame and both
    // above neighbours a zoom can overlap. The demonstration's hand is raised last so it stays on
    // top.
    m_hoverFrame->raise();
    m_control->raise();
    if (cursor && cursor->isVisible())
        cursor->raise();
    if (m_options.animated) {
        m_zoomCounter = kZoomStart;
        m_zoomTimer->setEnabled(true);
    } else {
        show(HoverSource(), m_natural);
        placeHoverFrame();
        m_hoverFrame->show();
    }
}

void TQImg::PictureLeave()
{
    // A leave that arrives while m_busy is set, during the result flash, is dropped.
    if (inert() || m_busy || pointerAway() || !hasPicture())
        return;
    if (m_options.animated) {
        m_zoomCounter = -kZoomStart;
        m_zoomTimer->setEnabled(true);
    } else {
        m_hoverFrame->hide();
        show(m_pictures->normal(), m_natural);
    }
}

void TQImg::show(const QImage &source, const QSize &size)
{
    m_control->setPicture(SmoothResized(source, size));
}

void TQImg::placeHoverFrame()
{
    m_hoverFrame->setGeometry(geometry().adjusted(-kHoverPen, -kHoverPen, kHoverPen, kHoverPen));
}

void TQImg::ZoomTick()
{
    // Counter 0 means the last zoom step was shown, so the timer stops on the following tick.
    if (m_zoomCounter == 0) {
        m_zoomTimer->setEnabled(false);
        return;
    }
    const bool growing = m_zoomCounter > 0;
    const ZoomStep step = NextZoomStep(m_zoomCounter);
    m_zoomCounter = step.counter;
    const QRect place = ZoomedRect(m_home, m_natural, step.scale);
    // Growing always shows the hover image. Shrinking back shows the hover image too, except for a
    // black-and-white picture, which shows the normal image.
    show(growing || !m_options.usebw ? HoverSource() : m_pictures->normal(), place.size());
    m_control->move(place.topLeft());
    placeHoverFrame();
    // The hover frame shows only while growing, so it disappears as soon as the zoom out starts.
    m_hoverFrame->setVisible(growing);
}

void TQImg::PictureMouseDown(bool demonstration)
{
    EngineState &st = m_run.state();
    // A demonstration presses even while clicks are locked.
    if (st.ClickLock && !demonstration)
        return;
    if (inert())
        return;
    // The lock is set before the shake or the flash starts.
    st.ClickLock = true;
    if (m_options.animated) {
        // The shake swings around the control's current x, which may be a zoomed position.
        m_shakeBase = m_control->x();
        m_shakeCounter = kShakeTicks;
        m_shakeTag = demonstration ? kDemonstrationTag : m_index;
        m_shakeTimer->setEnabled(true);
        return;
    }
    m_busy = true;
    // Release clears m_busy on every exit from here, an exception from the callback included.
    struct Release
    {
        bool &busy;
        ~Release() { busy = false; }
    } release{m_busy};
    m_resultFrame->setGeometry(geometry().adjusted(-kResultPen, -kResultPen, kResultPen, kResultPen));
    m_resultFrame->show();
    m_resultFrame->raise();
    // repaint paints the frame at once, since the sleep below blocks the thread before a queued
    // paint could run.
    m_resultFrame->repaint();
    // The flash holds the thread: no other click or timer runs while it shows.
    m_run.clock().sleepMs(kFlashMs);
    m_resultFrame->hide();
    if (!demonstration)
        m_callback(m_index);
}

void TQImg::ShakeTick()
{
    // A tick that comes after the counter reached 0 does nothing.
    if (m_shakeCounter < 1)
        return;
    --m_shakeCounter;
    int left = m_shakeBase;
    int frameLeft = m_shakeBase - kHoverPen;
    // Counters 3 and 1 move the control 2 pixels left, 2 moves it 2 pixels right, and 0 returns it
    // to the base. The hover frame follows and stays 2 pixels left of the control on each tick.
    if (m_shakeCounter % 2 == 1) {
        left = m_shakeBase - 2;
        frameLeft = m_shakeBase - 4;
    } else if (m_shakeCounter > 0) {
        left = m_shakeBase + 2;
        frameLeft = m_shakeBase;
    }
    m_control->move(left, m_control->y());
    m_hoverFrame->move(frameLeft, m_hoverFrame->y());
    if (m_shakeCounter == 0) {
        m_shakeTimer->setEnabled(false);
        // Only a non-demonstration shake reports, with the picture's own index.
        if (m_shakeTag > -999)
            m_callback(m_shakeTag);
    }
}

void TQImg::SetPictureLeft(int left)
{
    m_control->move(left, m_control->y());
    m_home.setX(left);
    // A picture that was chosen or is correct shows its result frame as soon as it is placed. The
    // frame goes to left - 8 - 2, which matches the constructor's 10-pixel margin.
    if (m_options.chosen || m_options.correct) {
        m_resultFrame->move(left - kResultPen - 2, m_resultFrame->y());
        m_resultFrame->show();
        m_resultFrame->raise();
    }
}

int TQImg::PictureWidth() const
{
    return m_control->width();
}

int TQImg::PictureBottom() const
{
    return m_control->y() + m_control->height();
}

void TQImg::ShowPictureControl()
{
    m_control->show();
}
