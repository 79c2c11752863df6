/*
 * Plays a run's items and waits on them. A sound is read from the run's media, streamed into the
 * run's audio player and awaited by dispatching slices. A clip is written to a temporary file,
 * opened in a panel of the clip stage and polled frame by frame. Each wait loop checks the run
 * state again after every dispatched slice, so abort and a pending navigation key end it.
 * btnPlaySoundClick replays a step's intro through PlayItem or the presenter figure, with timed
 * pauses through the run's WaitMs.
 */
#include "Playback.h"

#include "ClipStage.h"
#include "Clock.h"
#include "ContentSource.h"
#include "PlayedItems.h"
#include "RunView.h"
#include "SoundItems.h"
#include "StageLook.h"
#include "StepDefinition.h"
#include "TestRun.h"
#include "foundation/RunContext.h"
#include "platform/AppException.h"
#include "platform/AudioPlayer.h"

#include <QDir>
#include <QTemporaryFile>

namespace {

// Design height of the panel that PlayItem opens for a clip item; PlayFlash scales it by the run's
// layout scale.
constexpr int kItemClipHeight = 450;
// How far before a sound's end the click timer fires: a 2000 ms sound gives an interval of 1750
// ms.
constexpr int kClickLeadMs = 250;
// Pause before each plain item that btnPlaySoundClick replays, and after each name the teacher
// says.
constexpr int kReplayGapMs = 450;
// Pause before the teacher's first name only, and after the last name when the teacher said any.
constexpr int kTeacherLeadMs = 1500;
constexpr int kTeacherTailMs = 800;

// The clip's bytes in a new file of the run's own temp folder, deleted with the object.
std::unique_ptr<QTemporaryFile> writeClipFile(const QByteArray &bytes)
{
    // The template is appended to the folder directly, so the fallback gets its own trailing
    // slash.
    const QString dir = ctx().tempDir.isEmpty() ? QDir::tempPath() + QLatin1Char('/') : ctx().tempDir;
    // QTemporaryFile replaces the XXXXXX with a unique part and by default removes the file when
    // the object is destroyed.
    auto file = std::make_unique<QTemporaryFile>(dir + QStringLiteral("ruvoXXXXXX.swf"));
    // An open failure, a short write and a failed flush all raise FileError.
    if (!file->open() || file->write(bytes) != bytes.size() || !file->flush())
        throw FileError(
            QStringLiteral("Die Clipdatei kann nicht in \"%1\" geschrieben werden: %2").arg(dir, file->errorString()));
    // The file is closed so the clip control can open it by name, but it stays owned by the
    // returned object.
    file->close();
    return file;
}

// Closes the clip control and hides the panel when the clip wait ends, also by an exception.
class ClipCloser
{
public:
    explicit ClipCloser(ClipStage &clips) : m_clips(clips) {}
    ~ClipCloser()
    {
        // The destructor can run while an exception from the wait loop unwinds, so every error is
        // swallowed rather than thrown.
        try {
            m_clips.CloseClip();
            m_clips.setPanelVisible(false);
        } catch (...) {
        }
    }
    // A copy would close the clip and hide the panel a second time.
    ClipCloser(const ClipCloser &) = delete;
    ClipCloser &operator=(const ClipCloser &) = delete;

private:
    ClipStage &m_clips;
};

} // namespace

Playback::Playback(TestRun &run, ClipStage &clips) : m_run(run), m_clips(clips) {}

// This also ends on skipSequence, which the sound and clip wait loops do not check.
bool Playback::cutShort() const
{
    const EngineState &st = m_run.state();
    return st.abort || ctx().skipSequence || st.pendingNavKey != NavKey::None;
}

void Playback::PlayItem(const QString &item, int maxFrames, bool enableClicks)
{
    EngineState &st = m_run.state();
    EngineTimer &repeat = m_run.tmrRepeat();
    // Remembers whether the repeat timer was running so that it can be restored once the item is
    // done.
    bool repeatAfter = repeat.isEnabled();
    st.presenterSpokeLast = false;
    // The repeat timer is off while the item plays, so no repeat can come due during it.
    repeat.setEnabled(false);
    if (IsClipItem(item)) {
        PlayFlash(ClipEntry(item, ctx().langCode), kItemClipHeight, maxFrames, QStringLiteral("BL"));
        st.stepRepeatItem.clear();
        repeatAfter = false;
    } else {
        playSound(item, enableClicks);
    }
    // On abort the repeat timer stays off, whatever it was before.
    if (!st.abort)
        repeat.setEnabled(repeatAfter);
}

void Playback::playSound(const QString &item, bool enableClicks)
{
    const EngineState &st = m_run.state();
    const QByteArray data = ReadMediaItem(m_run.media(), SoundEntry(item, m_run.settings().test.ver, ctx().langCode));
    AudioPlayer *player = m_run.player();
    // Without a player, the click timer is still armed, with an interval of 1, before the early
    // return.
    if (player)
        player->openStream(data);
    if (enableClicks) {
        // A sound of 250 ms or less (or one that does not play) releases the clicks at once; the timer
        // never fires with an interval of 0.
        const int length = player ? player->lengthMs() : 0;
        EngineTimer &click = m_run.tmrEnableClick();
        // Example: a 200 ms sound gives max(1, -50), which is 1.
        click.setInterval(qMax(1, length - kClickLeadMs));
        // The timer is disabled first, so that enabling it starts from a stopped timer even when
        // it was running.
        click.setEnabled(false);
        click.setEnabled(true);
    }
    if (!player)
        return;
    player->play();
    for (;;) {
        // isPlaying is read before the dispatch, so one more slice runs after the sound ends.
        const bool playing = player->isPlaying();
        m_run.DispatchSlice(QLatin1String(SoundWait));
        if (st.abort || st.pendingNavKey != NavKey::None || !playing)
            break;
    }
    // Stops a sound that is still playing when the loop ended on abort or a navigation key.
    if (player->isPlaying())
        player->stop();
}

bool Playback::PlayFlash(const QString &entry, int designHeight, int maxFrames, const QString &alignment)
{
    const EngineState &st = m_run.state();
    const QSize client = m_run.view().clientSize();
    const int left = m_run.view().leftPanelWidth();
    // Example: a client of 1024x768, a left panel of 200 and a scaled height of 450 give the rect
    // (200, 308, 824, 450).
    const int height = ScaleDesign(designHeight, m_run.layoutScale());
    const QRect panel(left, client.height() - height - 10, client.width() - left, height);

    // The file is declared before the closer, so the clip is closed before the file is removed.
    const std::unique_ptr<QTemporaryFile> file = writeClipFile(ReadMediaItem(m_run.media(), entry));
    const ClipCloser closer(m_clips);
    m_clips.OpenClip(panel, file->fileName(), alignment);
    int limit = m_clips.TotalFrames();
    // A maxFrames of 0 or less means no limit; a TotalFrames of 120 with a maxFrames of 999999
    // keeps 120.
    if (maxFrames > 0 && maxFrames < limit)
        limit = maxFrames;
    // With a limit of 120, the wait ends once CurrentFrame reaches 119.
    while (!st.abort && st.pendingNavKey == NavKey::None && m_clips.CurrentFrame() < limit - 1 && m_clips.IsPlaying())
        m_run.DispatchSlice(QLatin1String(ClipWait));
    // The result is false only on abort; a pending navigation key or a clip that stopped by itself
    // still gives true.
    return !st.abort;
}

void Playback::HideClipPanel()
{
    m_clips.setPanelVisible(false);
}

bool Playback::StopClip()
{
    // The result is true only when a playing clip was actually stopped.
    if (!m_clips.hasClip() || !m_clips.IsPlaying())
        return false;
    m_clips.Stop();
    return true;
}

void Playback::ResumeClip()
{
    if (m_clips.hasClip())
        m_clips.Play();
}

void Playback::btnPlaySoundClick()
{
    EngineState &st = m_run.state();
    const int stepNumber = ctx().curStep;
    // When the current step is missing from the part file, the figures are left untouched.
    if (!StepExists(m_run.partIni(), stepNumber))
        return;
    const StepDefinition step = ReadStep(m_run.partIni(), stepNumber);
    PresenterFigure &figures = m_run.presenter();
    figures.HideFigure();
    st.figurePlaced = false;
    const bool teacher = step.lehrerin == 1;
    bool teacherSpoke = false;
    for (qsizetype k = 0; k < step.intro.size() && !cutShort(); ++k) {
        const IntroItem &intro = step.intro[k];
        // Set for each intro item, so a replay that is cut short leaves the last intro item
        // reached as the repeat item.
        st.stepRepeatItem = intro.item;
        const QStringList names = PlayedNames(intro.item, m_run.settings().test.ver);
        for (qsizetype n = 0; n < names.size(); ++n) {
            if (teacher) {
                if (!teacherSpoke)
                    m_run.WaitMs(kTeacherLeadMs);
                teacherSpoke = true;
                figures.PlayTeacher(names[n]);
                m_run.WaitMs(kReplayGapMs);
            } else {
                m_run.WaitMs(kReplayGapMs);
                // Only the last name of the last intro item releases the clicks.
                PlayItem(names[n], intro.maxFrames, k == step.intro.size() - 1 && n == names.size() - 1);
            }
            // After this inner break, the outer loop's condition checks cutShort again and ends as
            // well.
            if (cutShort())
                break;
        }
    }
    // A pending navigation key leaves the figure, the clip panel and the repeat item as they are.
    if (st.pendingNavKey != NavKey::None)
        return;
    if (!step.repeat.isEmpty())
        st.stepRepeatItem = step.repeat;
    if (teacherSpoke)
        m_run.WaitMs(kTeacherTailMs);
    figures.HideFigure();
    HideClipPanel();
}
