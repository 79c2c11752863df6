/*
 * Tests PlaySample, which blocks while a sample plays, along with the master-volume helpers. The
 * fixture replaces both sample-sound services. The player factory counts the players it makes and
 * hands out forwarders to a single fake. The entry reader records every name it is asked for and
 * returns data only for "test.ogg" and "test5.ogg". A 1 ms timer advances the fake by 10 ms per
 * tick and runs the test's `during` hook, so code inside PlaySample's wait can press again, stop
 * or quit. The MasterVolume tests install a recording mixer and check the scaling between 16-bit
 * values and a mixer element's range.
 */
#include "foundation/SampleSound.h"

#include "FakeAudioPlayer.h"
#include "foundation/RunContext.h"
#include "platform/MasterMixer.h"
#include "platform/OggAudioPlayer.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Hands the code under test a player that forwards to the test's fake, which outlives it.
class ForwardingPlayer final : public AudioPlayer
{
public:
    explicit ForwardingPlayer(FakeAudioPlayer &fake) : m_fake(fake) {}
    bool setPlayerVolume(int l, int r) override { return m_fake.setPlayerVolume(l, r); }
    bool openStream(const QByteArray &ogg) override { return m_fake.openStream(ogg); }
    bool play() override { return m_fake.play(); }
    bool isPlaying() const override { return m_fake.isPlaying(); }
    bool stop() override { return m_fake.stop(); }
    bool pause() override { return m_fake.pause(); }
    bool resume() override { return m_fake.resume(); }
    int lengthMs() const override { return m_fake.lengthMs(); }
    void vuData(int *l, int *r) const override { m_fake.vuData(l, r); }

private:
    // A reference, not a copy, so every player made during one test reports into the same fake.
    // Counts such as playCount therefore add up across restarts.
    FakeAudioPlayer &m_fake;
};

class SampleSound : public testing::Test
{
protected:
    void SetUp() override
    {
        resetRunContext();
        // The first test expects this 70 on both channels of the fake, so PlaySample passes
        // ctx().soundVolume to setPlayerVolume for left and right.
        ctx().soundVolume = 70;
        // The whole services struct is saved before both hooks are overridden, so TearDown can put
        // back the real player factory and entry reader for later tests.
        saved = sampleSoundServices();
        sampleSoundServices().makePlayer = [this] {
            ++made;
            return std::make_unique<ForwardingPlayer>(fake);
        };
        sampleSoundServices().readEntry = [this](const QString &entry) {
            entries << entry;
            // Any other name, such as "test42.ogg", gets an empty array; the MissingEntry test
            // relies on that.
            return entry == QLatin1String("test.ogg") || entry == QLatin1String("test5.ogg") ? QByteArray("ogg")
                                                                                             : QByteArray();
        };
        // With 10 ms per tick, a 100 ms sample ends after about ten ticks, which the first test
        // checks as elapsed >= 100.
        fake.scriptedLengthMs = 100;
        // Time passes for the fake while PlaySample waits; `during` runs at every step.
        clock.setInterval(1);
        // Ticks only fire while an event loop runs, that is inside PlaySample's wait or
        // QCoreApplication::exec. A call that never waits therefore leaves elapsed at 0.
        QObject::connect(&clock, &QTimer::timeout, &clock, [this] {
            fake.advance(10);
            elapsed += 10;
            if (during)
                during();
        });
        clock.start();
    }
    void TearDown() override
    {
        sampleSoundServices() = saved;
        resetRunContext();
    }

    SampleSoundServices saved;
    FakeAudioPlayer fake;
    int made = 0;
    QStringList entries;
    QTimer clock;
    int elapsed = 0;
    std::function<void()> during;
};

TEST_F(SampleSound, PlaysTheEntryAtTheVolumeUntilItEnds)
{
    // The argument is placed into the entry name: "5" reads "test5.ogg", "42" reads "test42.ogg"
    // and an empty argument reads "test.ogg". False means play; true means stop only.
    PlaySample(QStringLiteral("5"), false);
    EXPECT_EQ(entries, QStringList{QStringLiteral("test5.ogg")});
    EXPECT_EQ(fake.openedData, QByteArray("ogg"));
    EXPECT_EQ(fake.volumeLeft, 70);
    EXPECT_EQ(fake.volumeRight, 70);
    EXPECT_EQ(fake.playCount, 1);
    EXPECT_GE(elapsed, 100) << "returns only when the sample has ended";
    EXPECT_FALSE(fake.isPlaying());
    EXPECT_EQ(ctx().samplePlayer, nullptr);
}

TEST_F(SampleSound, PressingAgainRestartsAndTheFirstCallWaitsForTheRestart)
{
    bool pressed = false;
    // Once 60 ms have played, the hook calls PlaySample again from inside the first call's wait.
    // The second call reuses the existing player (made stays 1), applies the changed volume 40 and
    // restarts from 0.
    during = [&] {
        if (!pressed && fake.positionMs() >= 60) {
            pressed = true;
            ctx().soundVolume = 40; // moved meanwhile
            PlaySample(QString(), false);
            EXPECT_EQ(fake.positionMs(), 0) << "from the beginning";
        }
    };
    PlaySample(QString(), false);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(fake.playCount, 2);
    EXPECT_EQ(fake.volumeLeft, 40);
    // Worked: 60 ms before the restart plus 100 ms of the restarted sample gives at least 160. So
    // the outer call waited for the restarted sample, not for the first play's original end.
    EXPECT_GE(elapsed, 160);
    EXPECT_EQ(ctx().samplePlayer, nullptr);
}

TEST_F(SampleSound, StopOnly)
{
    // No player exists in the context yet, so stop-only makes none.
    PlaySample(QString(), true);
    EXPECT_EQ(made, 0) << "nothing plays: nothing happens";

    // A long sample, so that returning long before its end can only come from the stop.
    fake.scriptedLengthMs = 60000;
    during = [&] {
        // The isPlaying check makes the stop happen once; after it, the fake no longer plays and
        // the hook stays quiet.
        if (fake.positionMs() >= 30 && fake.isPlaying())
            PlaySample(QString(), true);
    };
    PlaySample(QString(), false);
    EXPECT_EQ(fake.playCount, 1);
    // 30000 is half the 60000 ms sample, far beyond the 30 ms at which the stop came.
    EXPECT_LT(elapsed, 30000) << "the wait ends with the stopped sample";
    EXPECT_EQ(ctx().samplePlayer, nullptr);
}

TEST_F(SampleSound, MissingEntryReturnsAtOnce)
{
    PlaySample(QStringLiteral("42"), false);
    EXPECT_EQ(entries, QStringList{QStringLiteral("test42.ogg")});
    // No tick ran, so no event loop was entered: the missing entry ends the call before any wait.
    EXPECT_EQ(elapsed, 0);
    EXPECT_EQ(ctx().samplePlayer, nullptr);
}

TEST_F(SampleSound, PlayerErrorReachesTheCaller)
{
    // The error thrown by the factory passes out of PlaySample with its type intact, and the
    // context still holds no player afterwards.
    sampleSoundServices().makePlayer = []() -> std::unique_ptr<AudioPlayer> {
        throw AudioPlayerError(QStringLiteral("Can't create libZPlay interface."));
    };
    EXPECT_THROW(PlaySample(QString(), false), AudioPlayerError);
    EXPECT_EQ(ctx().samplePlayer, nullptr);
}

TEST_F(SampleSound, QuittingTheProgramEndsTheWaitAtOnce)
{
    fake.scriptedLengthMs = 60000;
    during = [&] {
        // At 50 ms the hook quits the main loop while PlaySample waits inside it. The wait must
        // notice the quit, stop the fake and return.
        if (elapsed == 50)
            QCoreApplication::exit(0);
    };
    // The sample plays from the program's main loop, as in the program: quitting ends that loop too, and
    // its end clears the quit for the loops of the tests that follow.
    QTimer::singleShot(0, &clock, [] {
        PlaySample(QString(), false);
        QCoreApplication::exit(0); // ends the main loop also when the quit did not reach the wait
    });
    // Returns at the latest after the lambda's own exit call. An elapsed time below 1000 shows
    // that the quit at 50 ms ended the wait long before the 60000 ms sample would have.
    QCoreApplication::exec();
    EXPECT_LT(elapsed, 1000);
    EXPECT_FALSE(fake.isPlaying()) << "stopped on the way out";
    EXPECT_EQ(ctx().samplePlayer, nullptr);
}

// Reports success by default and writes the requested value back only when result is 0, so a
// failing mixer leaves the caller's read-back untouched.
class RecordingMixer final : public MasterMixer
{
public:
    int result = 0;
    int setVolume(quint16 value, quint16 *readBack) override
    {
        if (result == 0 && readBack)
            *readBack = value;
        return result;
    }
};

TEST(MasterVolume, ReadBackOnlyOnSuccess)
{
    auto mixer = std::make_unique<RecordingMixer>();
    RecordingMixer *m = mixer.get();
    setMasterMixer(std::move(mixer));
    quint16 readBack = 7;
    EXPECT_EQ(SetMasterVolume(30000, &readBack), 0);
    EXPECT_EQ(readBack, 30000);
    // A nonzero result must pass through SetMasterVolume unchanged and leave readBack at its
    // sentinel 7.
    m->result = -19;
    readBack = 7;
    EXPECT_EQ(SetMasterVolume(100, &readBack), -19);
    EXPECT_EQ(readBack, 7);
    setMasterMixer(nullptr);

    // The system's mixer, or the null mixer on a machine without one: both answer.
    EXPECT_EQ(SetMasterVolume(40000, &readBack), 0);
    // A tolerance of 700 allows for rounding through a real mixer's coarser range.
    EXPECT_NEAR(readBack, 40000, 700);
    setMasterMixer(nullptr);
}

TEST(MasterVolume, ScalesToTheElementsRange)
{
    // Worked: 32768 in 0..87 is 32768*87/65535, about 43.5, which comes out as 44. In 0..65536 it
    // is 32768.5, giving 32769. The ends 0 and 65535 map to min and max, and a range with min
    // equal to max always yields that value.
    const struct
    {
        quint16 value;
        long min, max, raw;
    } cases[] = {
        {0, 0, 87, 0},
        {65535, 0, 87, 87},
        {32768, 0, 87, 44},
        {65535, -10239, 400, 400},
        {0, -10239, 400, -10239},
        {32768, 0, 65536, 32769},
        {1000, 5, 5, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.min << ".." << c.max);
        EXPECT_EQ(scaleToRange(c.value, c.min, c.max), c.raw);
    }
    EXPECT_EQ(scaleFromRange(87, 0, 87), 65535);
    EXPECT_EQ(scaleFromRange(0, 0, 87), 0);
    EXPECT_EQ(scaleFromRange(500, 0, 87), 65535) << "out of range clamps";
    EXPECT_EQ(scaleFromRange(3, 5, 5), 0) << "an empty range";
    // Each raw step of the -10239..400 range covers about six 16-bit values, so the round trip
    // lands within 4 of the start.
    EXPECT_NEAR(scaleFromRange(scaleToRange(20000, -10239, 400), -10239, 400), 20000, 4);
}

} // namespace
