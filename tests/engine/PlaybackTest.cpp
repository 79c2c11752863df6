// Sound items, clips and the replay of a question, on the virtual clock with the fake player.
#include "PlaybackFixture.h"
#include "engine/Clock.h"
#include "engine/RunView.h"
#include "engine/StageLook.h"
#include "engine/TestRun.h"
#include "engine/ui/TtestEngine3.h"
#include "foundation/RunContext.h"
#include "platform/AppException.h"
#include "platform/ui/TShockwaveFlashEx.h"
#include "swf/DemoClip.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Only plain files are listed, so the tests can check that every temporary clip file written into
// the run's temp folder was removed again.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files);
}

// Each test gets a fresh fixture prepared for version "1" with a one-step part whose step has
// correct=0 and one picture, so sounds resolve under snd1de and clips under snd2de.
class Items : public ::testing::Test
{
protected:
    void SetUp() override { f.prepare(QStringLiteral("1"), QStringLiteral("[STEP1]\ncorrect=0\npic0=a\n")); }
    // The default limit of 999999 frames lets a clip run to its own end; enableClicks stays false
    // unless a case wants the item to release the click lock.
    void play(const char *item, int maxFrames = 999999, bool enableClicks = false)
    {
        f.playback->PlayItem(QString::fromLatin1(item), maxFrames, enableClicks);
    }

    PlaybackFixture f;
};

} // namespace

TEST_F(Items, ItemsAreSoundsOfTheTestsFolderOrClips)
{
    struct Case
    {
        const char *item;
        const char *entry;
        bool clip;
    };
    // Sounds get their extension replaced or added as .ogg, so "clip.sw" and "hallo" both stay
    // sounds, while each name holding ".swf" in any case, even before another extension, is a clip
    // read under its own name from snd2de.
    const QList<Case> cases = {
        {"hallo.wav", "snd1de\\hallo.ogg", false}, {"clip.sw", "snd1de\\clip.ogg", false},
        {"hallo", "snd1de\\hallo.ogg", false},     {"intro.SWF", "snd2de\\intro.SWF", true},
        {"Intro.swf", "snd2de\\Intro.swf", true},  {"a.swf.x", "snd2de\\a.swf.x", true},
    };
    for (const Case &c : cases) {
        // The clip counter is read before each item so the difference shows whether exactly this
        // item opened a clip.
        const int opened = f.clips.opened;
        play(c.item);
        // The last media read is the entry the item resolved to, e.g. "hallo.wav" read as
        // snd1de\hallo.ogg.
        EXPECT_EQ(f.h.media.reads().last(), QLatin1String(c.entry)) << c.item;
        EXPECT_EQ(f.clips.opened - opened, c.clip ? 1 : 0) << c.item;
    }
}

TEST_F(Items, ClicksAreReleased250MsBeforeTheLastSoundEnds)
{
    struct Case
    {
        const char *name;
        int lengthMs; // 0: the sound is missing
        bool enableClicks;
        qint64 releasedAt; // -1: not at all
    };
    // The release comes at the length minus 250 ms but not before 1 ms: 1000 gives 750, 251 gives
    // 1, and 250, 100 or a missing sound also give 1; without enableClicks the lock stays.
    const QList<Case> cases = {
        {"one second", 1000, true, 750}, {"251 ms", 251, true, 1}, {"250 ms", 250, true, 1},
        {"short", 100, true, 1},         {"missing", 0, true, 1},  {"not the last item", 1000, false, -1},
    };
    EngineState &st = f.state();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty entry stands for the missing sound; the player's scripted length is then 0 as
        // well.
        f.h.media.add(QStringLiteral("snd1de\\s.ogg"), c.lengthMs > 0 ? QByteArray("s") : QByteArray());
        f.player().scriptedLengthMs = c.lengthMs;
        // Clicks are locked first, and the assertion makes sure of it, so the hook can only see a
        // release caused by the item itself.
        f.run().SetClickMode(false, false);
        ASSERT_TRUE(st.ClickLock);
        const qint64 start = f.now();
        qint64 releasedAt = -1;
        // The hook runs on every pump of the virtual clock and keeps the first time the lock was
        // seen open, relative to the start.
        f.h.clock.setPumpHook([&] {
            if (releasedAt < 0 && !st.ClickLock)
                releasedAt = f.now() - start;
            return false;
        });
        play("s", 999999, c.enableClicks);
        f.h.clock.pump(f.now()); // the hook looks once more at the end
        f.h.clock.setPumpHook({});
        EXPECT_EQ(releasedAt, c.releasedAt);
        // The lower bound shows the item waits for its sound; a missing one, of length 0, still
        // ends within 10 ms.
        EXPECT_GE(f.now() - start, c.lengthMs);
        EXPECT_LT(f.now() - start, c.lengthMs + 10); // the wait ends with the sound
    }
}

TEST_F(Items, TheRepeatTimerIsHeldDuringAnItemAndStaysOffAfterAClip)
{
    f.addSound(QStringLiteral("hallo"));
    EngineState &st = f.state();
    EngineTimer &repeat = f.run().tmrRepeat();
    struct Case
    {
        const char *item;
        bool repeatAfter;
        QString repeatItemAfter;
    };
    // A sound turns the repeat timer back on and keeps the repeat item "r"; a clip leaves the
    // timer off and clears the item; both clear presenterSpokeLast.
    for (const Case &c : {Case{"hallo", true, QStringLiteral("r")}, Case{"film.swf", false, QString()}}) {
        SCOPED_TRACE(c.item);
        repeat.setEnabled(true);
        st.stepRepeatItem = QStringLiteral("r");
        st.presenterSpokeLast = true;
        bool enabledDuring = true;
        // The flag is ANDed on every pump, so a single pump with the timer enabled during the item
        // fails the check.
        f.h.clock.setPumpHook([&] {
            enabledDuring = enabledDuring && repeat.isEnabled();
            return false;
        });
        // Ten frames keep the clip case short; the sound case is not affected by it.
        f.clips.frames = 10;
        play(c.item);
        f.h.clock.setPumpHook({});
        EXPECT_FALSE(enabledDuring);
        EXPECT_EQ(repeat.isEnabled(), c.repeatAfter);
        EXPECT_EQ(st.stepRepeatItem, c.repeatItemAfter);
        EXPECT_FALSE(st.presenterSpokeLast);
    }
}

TEST_F(Items, ANavigationKeyOrAnAbortCutsASoundShort)
{
    f.addSound(QStringLiteral("hallo"));
    // A 5000 ms sound makes the cut at 300 ms plain in the elapsed time.
    f.player().scriptedLengthMs = 5000;
    EngineState &st = f.state();
    // With navigation mode on, the Down key is taken as a navigation key that ends the item.
    st.navigationMode = true;
    struct Case
    {
        const char *name;
        std::function<void()> interrupt;
        bool repeatAfter;
    };
    const QList<Case> cases = {
        {"Down", [&] { f.run().FormKeyDown(Qt::Key_Down, Qt::NoModifier); }, true},
        {"abort", [&] { st.abort = true; }, false}, // the repeat timer stays off
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.run().tmrRepeat().setEnabled(true);
        const int stops = f.player().stopCount;
        const qint64 start = f.now();
        // The returned timer must stay alive while the item plays, since it fires the interrupt at
        // 300 ms on the virtual clock.
        const auto timer = runAt(f.h.clock, 300, c.interrupt);
        play("hallo");
        EXPECT_LE(f.now() - start, 310);
        EXPECT_FALSE(f.player().isPlaying());
        // The cut stops the player exactly once, for the key and for the abort alike.
        EXPECT_EQ(f.player().stopCount, stops + 1);
        EXPECT_EQ(f.run().tmrRepeat().isEnabled(), c.repeatAfter);
        // The pending key and the abort flag are cleared so the next case starts unaffected.
        st.pendingNavKey = NavKey::None;
        st.abort = false;
    }
}

struct ClipCase
{
    const char *name;
    int frames;
    int maxFrames;
    // -1 means the clip never stops on its own.
    int stopsAtFrame;
    qint64 elapsedMs; // at 40 frames per second
};

TEST_F(Items, AClipRunsToItsLastFrameButOneToItsLimitOrUntilItStops)
{
    // At 40 frames per second a frame lasts 25 ms and a clip ends on its frame count minus one, so
    // 400 frames take 399 * 25 = 9975 ms, a limit of 100 gives 99 * 25, a limit above the count or
    // 0 plays the whole clip, and a stop at frame 120 gives 3000 ms.
    const QList<ClipCase> cases = {
        {"whole clip", 400, 999999, -1, 399 * 25}, // until the frame count - 1 is reached
        {"limited to 100 frames", 400, 100, -1, 99 * 25},
        {"limit above the clip", 400, 500, -1, 399 * 25},
        {"no limit", 400, 0, -1, 399 * 25},
        {"stops by itself", 400, 999999, 120, 120 * 25},
        {"no frames", 0, 999999, -1, 0},
    };
    f.h.media.add(QStringLiteral("snd2de\\film.swf"), QByteArray("FWS-clip"));
    f.clips.frameRate = 40;
    for (const ClipCase &c : cases) {
        SCOPED_TRACE(c.name);
        f.clips.frames = c.frames;
        f.clips.stopsAtFrame = c.stopsAtFrame;
        const qint64 start = f.now();
        // 450 is the design height of the panel and "BL" the alignment handed to the clip; a clip
        // that ends without an abort returns true.
        EXPECT_TRUE(f.playback->PlayFlash(QStringLiteral("snd2de\\film.swf"), 450, c.maxFrames, QStringLiteral("BL")));
        EXPECT_GE(f.now() - start, c.elapsedMs);
        EXPECT_LT(f.now() - start, c.elapsedMs + 10);
        // After each case the clip is gone and its panel hidden again.
        EXPECT_FALSE(f.clips.hasClip());
        EXPECT_FALSE(f.clips.panelVisible);
    }
    // The clip went through a file of the run's own temp folder, deleted afterwards.
    const QFileInfo file(f.clips.file);
    EXPECT_EQ(QDir(file.absolutePath()), QDir(ctx().tempDir));
    EXPECT_TRUE(file.fileName().startsWith(QLatin1String("ruvo")));
    EXPECT_EQ(file.suffix(), QStringLiteral("swf"));
    EXPECT_FALSE(file.exists());
    // The temp file held exactly the entry's bytes.
    EXPECT_EQ(f.clips.fileBytes, QByteArray("FWS-clip"));
    EXPECT_TRUE(filesIn(ctx().tempDir).isEmpty());
    // The panel spans the stage, the design height scaled, 10 px above the bottom edge.
    const QSize client = f.run().view().clientSize();
    // The expected height is the design height 450 scaled by the run's layout scale.
    const int height = ScaleDesign(450, f.run().layoutScale());
    EXPECT_EQ(f.clips.panel, QRect(0, client.height() - height - 10, client.width(), height));
    EXPECT_EQ(f.clips.alignment, QStringLiteral("BL"));
}

TEST_F(Items, APausedClipGoesOnWhereItStoppedAndAnAbortEndsIt)
{
    f.h.media.add(QStringLiteral("snd2de\\film.swf"), QByteArray("FWS"));
    f.clips.frames = 41; // 2 s at 20 frames per second
    // The pause stops the clip, waits in its dialog and lets the clip go on, inside the clip's wait.
    const auto pause = runAt(f.h.clock, 500, [&] {
        // StopClip reports true while a clip is open and false once it has ended, as the check
        // after the clip shows.
        EXPECT_TRUE(f.playback->StopClip());
        f.run().WaitMs(1000);
        f.playback->ResumeClip();
    });
    qint64 start = f.now();
    EXPECT_TRUE(f.playback->PlayFlash(QStringLiteral("snd2de\\film.swf"), 450, 999999, QStringLiteral("BL")));
    EXPECT_EQ(f.now() - start, 3000);
    EXPECT_FALSE(f.playback->StopClip()); // no clip any more

    // The abort at 700 ms ends the clip at once, and PlayFlash then returns false.
    const auto abort = runAt(f.h.clock, 700, [&] { f.state().abort = true; });
    start = f.now();
    EXPECT_FALSE(f.playback->PlayFlash(QStringLiteral("snd2de\\film.swf"), 450, 999999, QStringLiteral("BL")));
    EXPECT_EQ(f.now() - start, 700);
    // Each clip opened in the test has also been closed.
    EXPECT_EQ(f.clips.closed, f.clips.opened);
}

// A missing sound or clip plays nothing and the run goes on, whether the content is an archive (a missing
// entry reads as empty) or a plain folder (reading a missing file raises); an entry that cannot be read
// still raises.
TEST_F(Items, AMissingEntryPlaysNothingFromAnArchiveAndFromAFolderAlike)
{
    // This entry stands for one that exists but cannot be read; it raises in both modes.
    f.h.media.failOn(QStringLiteral("snd1de\\kaputt.ogg"));
    for (const bool folder : {false, true}) {
        // In folder mode a missing entry raises on reading, in archive mode it reads as empty.
        f.h.media.setMissingRaises(folder);
        for (const bool clip : {false, true}) {
            SCOPED_TRACE(testing::Message() << (folder ? "folder " : "archive ") << (clip ? "clip" : "sound"));
            const int opened = f.clips.opened;
            f.run().tmrRepeat().setEnabled(true);
            EXPECT_NO_THROW(play(clip ? "fehlt.swf" : "fehlt"));
            // As elsewhere, a sound turns the repeat timer back on and a clip leaves it off, even
            // when nothing was found.
            EXPECT_EQ(f.run().tmrRepeat().isEnabled(), !clip);
            // A missing clip is still opened once, from an empty temp file.
            EXPECT_EQ(f.clips.opened - opened, clip ? 1 : 0);
            if (clip) {
                EXPECT_TRUE(f.clips.fileBytes.isEmpty());
            }
        }
        // Unlike a missing entry, the unreadable one must raise FileError.
        EXPECT_THROW(play("kaputt"), FileError);
    }
    EXPECT_EQ(f.clips.closed, f.clips.opened);
    // The temp folder is empty even after the failed reads.
    EXPECT_TRUE(filesIn(ctx().tempDir).isEmpty());
}

TEST(PlaybackWindow, AClipPlaysInTheWindowsPanelFromATemporaryFile)
{
    PlaybackFixture f;
    f.prepare(QStringLiteral("2"), QStringLiteral("[STEP1]\ncorrect=0\npic0=a\n"), false);
    DemoClipSpec spec;
    spec.frames = 30;
    spec.frameRate = 10;
    // The clip is built from a 30-frame spec at 10 frames per second, so its playing time is
    // known.
    f.h.media.add(QStringLiteral("snd2de\\film.swf"), makeDemoClip(spec));
    TtestEngine3 &w = f.h.window();
    auto *panel = w.findChild<QWidget *>(QStringLiteral("Panel1"));
    ASSERT_TRUE(panel);
    bool looked = false;
    // The hook checks the window only once, on the first pump while the run is in the clip wait,
    // when the panel and its flash control must exist.
    f.h.clock.setPumpHook([&] {
        if (looked || f.run().currentWait() != QLatin1String(Playback::ClipWait))
            return false;
        looked = true;
        EXPECT_TRUE(panel->isVisibleTo(&w));
        const int height = ScaleDesign(450, f.run().layoutScale());
        // The panel follows the same rule as with the fake clip host: full client width, scaled
        // height 450, 10 px above the bottom.
        EXPECT_EQ(panel->geometry(), QRect(0, w.clientSize().height() - height - 10, w.clientSize().width(), height));
        const auto *clip = panel->findChild<TShockwaveFlashEx *>();
        EXPECT_TRUE(clip);
        if (clip) {
            EXPECT_EQ(clip->TotalFrames(), 30);
            EXPECT_EQ(clip->SAlign(), QStringLiteral("BL"));
            // The control plays a file that exists during playback and lies in the run's temp
            // folder.
            EXPECT_TRUE(QFileInfo::exists(clip->Movie()));
            EXPECT_TRUE(clip->Movie().startsWith(ctx().tempDir));
        }
        return false;
    });
    const qint64 start = f.now();
    f.run().playback().PlayItem(QStringLiteral("film.swf"), 999999, false);
    EXPECT_TRUE(looked);
    // Up to frame 29 of 30 at 10 frames per second, timed on the engine's clock.
    EXPECT_GE(f.now() - start, 2900);
    EXPECT_LT(f.now() - start, 2910);
    // Afterwards the panel is hidden, the control removed and the temp file deleted.
    EXPECT_FALSE(panel->isVisibleTo(&w));
    EXPECT_FALSE(panel->findChild<TShockwaveFlashEx *>());
    EXPECT_TRUE(filesIn(ctx().tempDir).isEmpty());
}

struct ReplayCase
{
    const char *name;
    const char *ver;
    const char *step;
    QStringList sounds;  // in the order played
    QString repeatItem;  // the step's repeat item afterwards
    bool clicksReleased; // by the last item, 250 ms before its end
};

TEST(Replay, TheQuestionOfTheStepPlaysAgainWithTheStepsExpansionOfItems)
{
    // In version 1 a range expands into one sound per number, in version 2 it stays one item; a
    // step's repeat= key wins over repeat1, and in a teacher step the repeat item becomes the last
    // item "b" and no click is released.
    const QList<ReplayCase> cases = {
        {"range", "1", "intro0=mm_001-mm_003", texts({"mm_001", "mm_002", "mm_003"}), QStringLiteral("mm_001-mm_003"),
         true},
        {"range in version 2", "2", "intro0=mm_001-mm_003", texts({"mm_001-mm_003"}), QStringLiteral("mm_001-mm_003"),
         true},
        {"range without prefix", "1", "intro0=001-003", texts({"001", "002", "003"}), QStringLiteral("001-003"), true},
        {"items and repeat", "1", "intro0=a\nintro1=b\nrepeat1=x\nrepeat=r", texts({"a", "b"}), QStringLiteral("r"),
         true},
        {"teacher", "1", "lehrerin=1\nintro0=a\nintro1=b", texts({"a", "b"}), QStringLiteral("b"), false},
    };
    for (const ReplayCase &c : cases) {
        SCOPED_TRACE(c.name);
        PlaybackFixture f;
        f.prepare(QString::fromLatin1(c.ver), QStringLiteral("[STEP1]\ncorrect=0\npic0=a\n") + QLatin1String(c.step));
        // The teacher figure is added in every case, but only a lehrerin=1 step uses it.
        f.addTeacher();
        for (const QString &s : c.sounds)
            f.addSound(s);
        // Each sound lasts 1000 ms.
        f.player().scriptedLengthMs = 1000;
        EngineState &st = f.state();
        f.run().SetClickMode(false, false);
        QStringList played;
        QList<bool> lockedAtStart;
        qint64 firstAt = -1;
        f.h.clock.setPumpHook([&] {
            // Whenever the player's open count grew, the newest opened data is recorded with the
            // click lock state; the test expects this data to read as the item name.
            if (f.player().openCount > played.size()) {
                played << QString::fromUtf8(f.player().openedData);
                lockedAtStart << st.ClickLock;
                if (firstAt < 0)
                    firstAt = f.now();
            }
            return false;
        });
        const qint64 start = f.now();
        f.playback->btnPlaySoundClick();
        EXPECT_EQ(played, c.sounds);
        EXPECT_EQ(lockedAtStart, QList<bool>(c.sounds.size(), true)); // only the last item arms the release
        EXPECT_EQ(st.ClickLock, !c.clicksReleased);
        EXPECT_EQ(st.stepRepeatItem, c.repeatItem);
        const bool teacher = QLatin1String(c.step).startsWith(QLatin1String("lehrerin"));
        // The first sound starts 450 ms after the click, or 1500 ms in a teacher step.
        EXPECT_EQ(firstAt - start, teacher ? 1500 : 450);
        // Only a teacher step leaves history on the figure image; in every case the figure is
        // hidden and the clip panel closed at the end.
        EXPECT_EQ(f.stage.at(FigureImage::Figure).history.isEmpty(), !teacher);
        EXPECT_FALSE(f.stage.at(FigureImage::Figure).visible);
        EXPECT_FALSE(f.clips.panelVisible);
    }
}

TEST(Replay, AStepThatDoesNotExistReplaysNothing)
{
    PlaybackFixture f;
    f.prepare(QStringLiteral("1"), QStringLiteral("[STEP1]\nintro0=a\n"));
    // Step 2 does not exist, since the part has only STEP1.
    ctx().curStep = 2;
    f.state().stepRepeatItem = QStringLiteral("keep");
    f.playback->btnPlaySoundClick();
    // Nothing is opened and the earlier repeat item stays.
    EXPECT_EQ(f.player().openCount, 0);
    EXPECT_EQ(f.state().stepRepeatItem, QStringLiteral("keep"));
}
