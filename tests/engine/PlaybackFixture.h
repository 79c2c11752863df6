#pragma once

#include "EngineHarness.h"
#include "engine/ClipStage.h"
#include "engine/FigurePictures.h"
#include "engine/FigureStage.h"
#include "engine/Playback.h"
#include "engine/SpeakingFigures.h"

#include <QHash>
#include <QList>
#include <QSize>
#include <QStringList>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>

class Clock;
class EngineTimer;

// A list of Latin-1 texts.
QStringList texts(std::initializer_list<const char *> list);

// A one-shot action of the run at a moment (ms from now) of the virtual clock, while the timer lives.
std::unique_ptr<EngineTimer> runAt(Clock &clock, int ms, std::function<void()> action);

// The figures' pictures as tags: LoadPicture gives a picture of the fitted size of the entry's source
// size (absent entries give null) that carries its entry name ("name": the file name without folder
// and extension, lower case); Lightened marks its copy with the lightness.
class FakeFigurePictures final : public FigurePictures
{
public:
    void addSource(const QString &entry, QSize size) { m_sources.insert(entry.toLower(), size); }
    QImage LoadPicture(const QString &entry, int boxWidth, int boxHeight, bool antiAlias,
                       int whitenThreshold) const override;
    QImage Lightened(const QImage &picture, int amount) const override;

    struct Load
    {
        QString entry;
        QSize box;
        bool antiAlias;
        int whitenThreshold;
    };
    mutable QList<Load> loads;
    // Runs at every load (before it returns).
    std::function<void(const QString &entry)> onLoad;

private:
    QHash<QString, QSize> m_sources;
};

// Records what the figure logic shows: per picture its tag, geometry and visibility, and the history of
// tags set ("p50", "m2", "p42@245" for a lightened copy).
class FakeFigureStage final : public FigureStage
{
public:
    void setPicture(FigureImage which, const QImage &picture) override;
    void setGeometry(FigureImage which, const QRect &rect) override
    {
        at(which).geometry = rect;
        at(which).geometries << rect;
    }
    QRect geometry(FigureImage which) const override { return at(which).geometry; }
    void setVisible(FigureImage which, bool visible) override { at(which).visible = visible; }
    bool isVisible(FigureImage which) const override { return at(which).visible; }
    void setProgressMaximum(int maximum) override { progressMaximum = maximum; }
    void setProgress(int position) override { progress << position; }
    void hideProgress() override { ++progressHidden; }

    struct Image
    {
        QString tag;
        QRect geometry;
        bool visible = false;
        QStringList history;
        QList<QRect> geometries;
    };
    Image &at(FigureImage which) { return m_images[static_cast<size_t>(which)]; }
    const Image &at(FigureImage which) const { return m_images[static_cast<size_t>(which)]; }
    std::function<void(FigureImage which, const QString &tag)> onPicture;

    int progressMaximum = 0;
    QList<int> progress;
    int progressHidden = 0;

private:
    std::array<Image, 3> m_images;
};

// A clip whose frames follow the engine's clock at a given rate; it can stop by itself at a frame.
class FakeClipStage final : public ClipStage
{
public:
    explicit FakeClipStage(const Clock &clock) : m_clock(clock) {}

    int frames = 0;
    double frameRate = 20;
    int stopsAtFrame = -1;

    void OpenClip(const QRect &panel, const QString &file, const QString &alignment) override;
    bool hasClip() const override { return m_open; }
    int TotalFrames() const override { return m_open ? frames : 0; }
    int CurrentFrame() const override;
    bool IsPlaying() const override;
    void Play() override;
    void Stop() override;
    void CloseClip() override;
    void setPanelVisible(bool visible) override { panelVisible = visible; }

    // What the logic did.
    QRect panel;
    QString file;
    QByteArray fileBytes;
    QString alignment;
    bool panelVisible = false;
    int opened = 0;
    int closed = 0;

private:
    qint64 playedMs() const;

    const Clock &m_clock;
    bool m_open = false;
    bool m_running = false;
    qint64 m_since = 0;
    qint64 m_played = 0;
};

// A run prepared as the window prepares it (test settings read, part file loaded, language set) with
// the playback and the speaking figures over the fakes above plugged in. Sounds are entries of the
// harness's media content whose bytes name them; the fake player plays every non-empty sound for its
// scripted length.
class PlaybackFixture
{
public:
    PlaybackFixture();
    ~PlaybackFixture();

    // tests.ini with one test of version ver in slot 1 ("de") and the part TEIL1 with this text; the
    // playback and the figures over the fakes replace the window's unless withFakes is false.
    void prepare(const QString &ver, const QString &partText, bool withFakes = true);
    // A sound entry of the test's folder (snd + ver + de).
    void addSound(const QString &name);
    // Frames <folder>\<name>.jpg with their .cfg (lines as given; none when cfgLines is empty) and a
    // source size.
    void addFrame(const QString &folder, const QString &name, QSize size, const QStringList &cfgLines = {});
    // The presenter p50..p69 (200 x 400, mouth at 100, 150 of 200) and his mouth m1..m3 (80 x 40).
    void addPresenter();
    // The teacher a1..a3 and b1..b3 (200 x 300).
    void addTeacher();

    TestRun &run() { return h.run(); }
    EngineState &state();
    FakeAudioPlayer &player() { return *h.player; }
    qint64 now() const { return h.clock.nowMs(); }

    EngineHarness h;
    FakeFigureStage stage;
    FakeFigurePictures pictures;
    FakeClipStage clips{h.clock};
    Playback *playback = nullptr;       // owned by the run
    SpeakingFigures *figures = nullptr; // owned by the run
    QString ver = QStringLiteral("2");
};
