/*
 * Plays a clip in a borrowed RuffleView and answers frame queries from the SWF header plus either
 * the page's frame reports or ClipTiming. setMovie reads the header and clears all state. Play
 * sends the clip to the page on its first call and resumes it afterwards; Stop suspends it. When
 * the page fails, fallBack switches to timing alone for good. Mouse events reach the control
 * through event filters on the view and on the surface widget the view creates.
 */
#include "RuffleFlashPlayer.h"

#include "platform/SwfHostMovie.h"
#include "platform/web/RuffleView.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryFile>

RuffleFlashPlayer::RuffleFlashPlayer(const QString &ruffleDir, QWidget *parent, const MsClock &clock)
    : TShockwaveFlashEx(parent), m_timing(clock)
{
    // The view is reparented so that it fills the control; release detaches it again later.
    m_view = RuffleView::acquire(ruffleDir);
    m_view->setParent(this);
    m_view->setGeometry(rect());
    m_view->show();
    // Filtering the view itself lets watchSurface catch the surface child when the page first
    // renders.
    m_view->installEventFilter(this);
    watchSurface();
    connect(m_view, &RuffleView::firstFrame, this, [this] { m_timing.markFirstFrame(); });
    connect(m_view, &RuffleView::frameReported, this, [this](int frame) {
        // Reports of 0 or less are dropped, so a stored 0 keeps meaning no report yet.
        if (frame > 0)
            m_reportedFrame = frame;
    });
    connect(m_view, &RuffleView::failed, this, [this](const QString &why) { fallBack(why); });
}

RuffleFlashPlayer::~RuffleFlashPlayer()
{
    if (m_view) {
        m_view->removeEventFilter(this);
        if (QWidget *surface = m_view->focusProxy())
            surface->removeEventFilter(this);
        // Disconnects before release, so the view's unload no longer calls into this player while
        // it is being destroyed.
        disconnect(m_view, nullptr, this, nullptr);
        RuffleView::release(m_view);
    }
}

void RuffleFlashPlayer::fallBack(const QString &why)
{
    if (m_fallback)
        return;
    m_fallback = true;
    qWarning("Clip-Player: %s; der Clip läuft ohne Bild.", qUtf8Printable(why));
    // Marks the first frame so that played time counts from now, even though nothing will show.
    m_timing.markFirstFrame();
}

void RuffleFlashPlayer::setMovie(const QString &path)
{
    setMovieName(path);
    m_timing.reset();
    m_reportedFrame = 0;
    m_host.reset();
    // Only a clip that was sent to the page needs unloading.
    if (m_loaded && m_view)
        m_view->unload();
    m_loaded = false;
    // A blank path leaves a default SwfInfo, and Play then runs on timing alone.
    m_info = path.trimmed().isEmpty() ? SwfInfo() : readSwfInfo(path);
}

void RuffleFlashPlayer::Play()
{
    m_timing.setRunning(true);
    // Without a page or a readable header, the frame comes from timing alone, counted from this
    // call.
    if (m_fallback || !m_view || !m_info.valid) {
        m_timing.markFirstFrame();
        return;
    }
    if (m_loaded) {
        m_view->resume();
        return;
    }
    m_loaded = true;
    QUrl url = QUrl::fromLocalFile(QFileInfo(Movie()).absoluteFilePath());
    if (!m_info.actionScript3) {
        // Clips with older scripts load through a host movie written next to the page. The host
        // file is kept as a member until the next setMovie, because the page reads it while the
        // clip runs. If the file cannot be written, the clip file is loaded directly.
        m_host = std::make_unique<QTemporaryFile>(RuffleView::workDir() + QStringLiteral("/host-XXXXXX.swf"));
        if (m_host->open() && m_host->write(makeHostSwf(m_info, url.toEncoded())) > 0 && m_host->flush())
            url = QUrl::fromLocalFile(m_host->fileName());
        else
            m_host.reset();
    }
    m_view->loadClip(url, SAlign());
}

void RuffleFlashPlayer::Stop()
{
    m_timing.setRunning(false);
    if (m_loaded && m_view)
        m_view->suspend();
}

int RuffleFlashPlayer::CurrentFrame() const
{
    if (m_info.frameCount <= 0)
        return 0;
    if (m_reportedFrame > 0 && !m_fallback)
        return std::min(m_reportedFrame, m_info.frameCount) - 1;
    return m_timing.frame(m_info.frameCount, m_info.frameRate);
}

bool RuffleFlashPlayer::IsPlaying() const
{
    // False once the last frame (frameCount - 1) is reached, even while the timing still runs.
    return m_timing.isRunning() && CurrentFrame() < m_info.frameCount - 1;
}

void RuffleFlashPlayer::resizeEvent(QResizeEvent *event)
{
    TShockwaveFlashEx::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
}

// The web view takes the mouse in a child widget that it creates with the page's first render.
void RuffleFlashPlayer::watchSurface()
{
    if (QWidget *surface = m_view ? m_view->focusProxy() : nullptr) {
        // Removing the filter first leaves exactly one installed, however often this runs.
        surface->removeEventFilter(this);
        surface->installEventFilter(this);
    }
}

bool RuffleFlashPlayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
            watchSurface();
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The surface has its own origin, so the position is mapped from screen coordinates to
        // control coordinates.
        const QPoint pos = mapFromGlobal(mouse->globalPosition().toPoint());
        return filterMouseEvent(mouse, pos);
    }
    default:
        return false;
    }
}
