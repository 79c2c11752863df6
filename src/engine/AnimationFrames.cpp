/*
 * Loads the pictures of an animation folder, each with its ".cfg", into the frame dictionary, and
 * the pictures of another folder into the mouth dictionary. Each dictionary keeps raw pointers
 * while the vector beside it owns the objects, so every clear empties the dictionary before its
 * store. During LoadAnimation the run state's loadingAnimation flag is set and the stage's
 * progress bar counts the frames. Pending events are dispatched before each frame, so a Down key
 * can stop the load.
 */
#include "AnimationFrames.h"

#include "ContentSource.h"
#include "FigurePictures.h"
#include "FigureStage.h"
#include "SoundItems.h"
#include "TestRun.h"
#include "platform/AppException.h"

namespace {

QString entryOf(const QString &folder, const QString &name)
{
    // Joins with a backslash: "anim" and "f01.jpg" give "anim\f01.jpg".
    return folder + QLatin1Char('\\') + name;
}

QString keyOf(const QString &name)
{
    // Drops the extension and lowers the case: "F01.JPG" gives "f01".
    return ChangeFileExt(name, QString()).toLower();
}

} // namespace

AnimationFrames::AnimationFrames(TestRun &run, FigureStage &stage, const FigurePictures &pictures)
    : m_run(run), m_stage(stage), m_pictures(pictures)
{
}

AnimationFrames::~AnimationFrames() = default;

bool AnimationFrames::LoadAnimation(const QString &folder, int width, int height, int whitenThreshold)
{
    EngineState &st = m_run.state();
    st.loadingAnimation = true;
    // Hides the progress bar and clears the flag on every exit: the early stop, the normal end and
    // any raise from the listing or a frame.
    struct Finally
    {
        EngineState &st;
        FigureStage &stage;
        ~Finally()
        {
            stage.hideProgress();
            st.loadingAnimation = false;
        }
    } finally{st, m_stage};

    Clear();
    const QStringList names = m_run.media().ListFiles(folder, QStringLiteral("jpg"));
    if (names.isEmpty())
        throw AppException(QStringLiteral("Der Animationsordner \"%1\" enthält keine Bilder.").arg(folder));
    m_stage.setProgressMaximum(static_cast<int>(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Frames loaded before a Down key stops the load stay in the dictionary; only the next
        // LoadAnimation or Clear removes them.
        m_run.DispatchPending();
        if (st.pendingNavKey == NavKey::Down) {
            st.pendingNavKey = NavKey::None;
            return false;
        }
        m_stage.setProgress(static_cast<int>(i));
        auto frame = std::make_unique<TAnim>();
        ReadFrameConfig(m_run.media().GetStringList(entryOf(folder, ChangeFileExt(names[i], QStringLiteral(".cfg")))),
                        *frame);
        frame->picture = m_pictures.LoadPicture(entryOf(folder, names[i]), width, height, false, whitenThreshold);
        // frame.get() stays valid after the move, because the store takes over the same object.
        m_frames.Add(keyOf(names[i]), frame.get());
        m_frameStore.push_back(std::move(frame));
    }
    return true;
}

void AnimationFrames::LoadMouthPictures(const QString &folder, int width, int height)
{
    m_mouths.Clear();
    m_mouthStore.clear();
    for (const QString &name : m_run.media().ListFiles(folder, QStringLiteral("jpg"))) {
        auto picture =
            std::make_unique<QImage>(m_pictures.LoadPicture(entryOf(folder, name), width, height, true, 255));
        m_mouths.Add(keyOf(name), picture.get());
        m_mouthStore.push_back(std::move(picture));
    }
}

const TAnim *AnimationFrames::FindAnim(const QString &name) const
{
    TAnim *frame = nullptr;
    m_frames.Find(name, frame);
    return frame;
}

QImage AnimationFrames::FindAnimFrame(const QString &name) const
{
    const TAnim *frame = FindAnim(name);
    return frame ? frame->picture : QImage();
}

QImage AnimationFrames::FindMouth(const QString &name) const
{
    QImage *picture = nullptr;
    m_mouths.Find(name, picture);
    return picture ? *picture : QImage();
}

void AnimationFrames::Clear()
{
    m_frames.Clear();
    m_frameStore.clear();
}

int AnimationFrames::frameCount() const
{
    return m_frames.Count();
}
