/*
 * Implements the playback fixture and its fakes. The picture fake returns blank pictures of the
 * fitted size, tagged with the entry's name; the stage fake records each tag it shows; the clip
 * fake follows the virtual clock. prepare builds a run with one test and one part through the
 * harness. Unless told otherwise, it then gives the run ownership of a Playback and
 * SpeakingFigures over these fakes and keeps raw pointers to them.
 */
#include "PlaybackFixture.h"

#include "engine/Clock.h"
#include "engine/TestRun.h"
#include "foundation/RunContext.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

QString tagOf(const QString &entry)
{
    QString name = entry.section(QLatin1Char('\\'), -1);
    return name.left(name.lastIndexOf(QLatin1Char('.'))).toLower();
}

} // namespace

QStringList texts(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *text : list)
        result << QString::fromLatin1(text);
    return result;
}

std::unique_ptr<EngineTimer> runAt(Clock &clock, int ms, std::function<void()> action)
{
    std::unique_ptr<EngineTimer> timer = clock.createTimer(ms);
    EngineTimer *t = timer.get();
    // The handler disables its own timer before acting, so it fires once. The captured raw pointer
    // is valid only while the returned unique_ptr lives.
    timer->setHandler([t, action = std::move(action)] {
        t->setEnabled(false);
        action();
    });
    timer->setEnabled(true);
    return timer;
}

QImage FakeFigurePictures::LoadPicture(const QString &entry, int boxWidth, int boxHeight, bool antiAlias,
                                       int whitenThreshold) const
{
    // Every call is recorded, absent entries included, before the hook runs.
    loads << Load{entry, QSize(boxWidth, boxHeight), antiAlias, whitenThreshold};
    if (onLoad)
        onLoad(entry);
    const auto it = m_sources.constFind(entry.toLower());
    if (it == m_sources.cend())
        return {};
    // Scales by the smaller box ratio and rounds, and no side drops below one pixel. A 200 x 400
    // source in a 100 x 100 box gives factor 0.25 and 50 x 100.
    const double f = std::min(double(boxWidth) / it->width(), double(boxHeight) / it->height());
    QImage picture(qMax(1, int(std::nearbyint(it->width() * f))), qMax(1, int(std::nearbyint(it->height() * f))),
                   QImage::Format_RGB888);
    picture.fill(Qt::white);
    picture.setText(QStringLiteral("tag"), tagOf(entry));
    return picture;
}

QImage FakeFigurePictures::Lightened(const QImage &picture, int amount) const
{
    QImage copy = picture.copy();
    copy.setText(QStringLiteral("tag"), picture.text(QStringLiteral("tag")) + QStringLiteral("@%1").arg(amount));
    return copy;
}

void FakeFigureStage::setPicture(FigureImage which, const QImage &picture)
{
    Image &image = at(which);
    // A null picture is recorded as an empty tag, so clearing shows up in the history as an empty
    // string.
    image.tag = picture.isNull() ? QString() : picture.text(QStringLiteral("tag"));
    image.history << image.tag;
    if (onPicture)
        onPicture(which, image.tag);
}

void FakeClipStage::OpenClip(const QRect &panelRect, const QString &path, const QString &align)
{
    panel = panelRect;
    file = path;
    alignment = align;
    QFile f(path);
    // A path that cannot be read is recorded as the text (missing) instead of failing.
    fileBytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    panelVisible = true;
    ++opened;
    m_open = true;
    m_played = 0;
    m_running = false;
    Play();
}

qint64 FakeClipStage::playedMs() const
{
    // While running, the time since the last Play is added to the time banked by earlier Stop
    // calls.
    return m_played + (m_running ? m_clock.nowMs() - m_since : 0);
}

int FakeClipStage::CurrentFrame() const
{
    if (!m_open || frames <= 0)
        return 0;
    // At 20 frames per second, 1234 ms played gives frame 24. The result is capped at the last
    // frame, and also at stopsAtFrame when that is set.
    int frame = qMin(frames - 1, int(playedMs() * frameRate / 1000));
    if (stopsAtFrame >= 0)
        frame = qMin(frame, stopsAtFrame);
    return frame;
}

bool FakeClipStage::IsPlaying() const
{
    // Playing ends by itself at the last frame or at stopsAtFrame, even though m_running stays
    // set.
    return m_open && m_running && CurrentFrame() < frames - 1 && CurrentFrame() != stopsAtFrame;
}

void FakeClipStage::Play()
{
    if (m_running)
        return;
    m_since = m_clock.nowMs();
    m_running = true;
}

void FakeClipStage::Stop()
{
    // Stop banks the elapsed time; a second call adds nothing because playedMs then includes no
    // running time.
    m_played = playedMs();
    m_running = false;
}

void FakeClipStage::CloseClip()
{
    if (!m_open)
        return;
    Stop();
    m_open = false;
    ++closed;
}

PlaybackFixture::PlaybackFixture()
{
    h.window(); // the run with its timers and fake player
}

PlaybackFixture::~PlaybackFixture() = default;

EngineState &PlaybackFixture::state()
{
    return h.run().state();
}

void PlaybackFixture::prepare(const QString &testVer, const QString &partText, bool withFakes)
{
    ver = testVer;
    // The settings name one test in slot 1 with language de and the single part TEIL1. ver sets
    // the version and, through addSound, the sound folder.
    h.setTests(QStringLiteral("[general]\nslot1=de\n[TEST1]\ntitle=T\nlanguage=1\nver=%1\npart1=TEIL1\n").arg(ver));
    h.setPart(QStringLiteral("TEIL1"), partText);
    h.prepareFresh(1, 1);
    h.run().Prepare();
    h.run().loadPartIni(QStringLiteral("TEIL1"));
    ctx().langCode = QStringLiteral("de");
    ctx().curPart = 1;
    ctx().curStep = 1;
    if (!withFakes)
        return;
    // The run takes ownership, so the fixture's raw pointers stay valid only as long as the run
    // keeps these objects.
    auto ownPlayback = std::make_unique<Playback>(h.run(), clips);
    auto ownFigures = std::make_unique<SpeakingFigures>(h.run(), stage, pictures);
    playback = ownPlayback.get();
    figures = ownFigures.get();
    h.run().setItemPlayback(std::move(ownPlayback));
    h.run().setPresenter(std::move(ownFigures));
}

void PlaybackFixture::addSound(const QString &name)
{
    h.media.add(QStringLiteral("snd%1de\\%2.ogg").arg(ver, name), name.toUtf8());
}

void PlaybackFixture::addFrame(const QString &folder, const QString &name, QSize size, const QStringList &cfgLines)
{
    const QString entry = folder + QLatin1Char('\\') + name;
    // The fake pictures never decode these bytes; they answer from the source size registered
    // below.
    h.media.add(entry + QStringLiteral(".jpg"), QByteArray("jpeg"));
    if (!cfgLines.isEmpty())
        h.media.addText(entry + QStringLiteral(".cfg"), cfgLines.join(QStringLiteral("\r\n")));
    pictures.addSource(entry + QStringLiteral(".jpg"), size);
}

void PlaybackFixture::addPresenter()
{
    // Each presenter frame's cfg gives reference width 200 and mouth position 100, 150 as three
    // lines.
    for (int n = 50; n <= 69; ++n)
        addFrame(QStringLiteral("p03"), QStringLiteral("p%1").arg(n), QSize(200, 400),
                 {QStringLiteral("200"), QStringLiteral("100"), QStringLiteral("150")});
    for (const char *m : {"m1", "m2", "m3"})
        addFrame(QStringLiteral("p04"), QLatin1String(m), QSize(80, 40));
}

void PlaybackFixture::addTeacher()
{
    for (const char *f : {"a1", "a2", "a3", "b1", "b2", "b3"})
        addFrame(QStringLiteral("p02"), QLatin1String(f), QSize(200, 300), {QStringLiteral("0")});
}
