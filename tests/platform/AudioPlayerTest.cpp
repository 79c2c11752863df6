/*
 * Tests the audio player made by createAudioPlayer and the Ogg decoder, using sounds built by
 * encodeTone and encodeOgg. The player loads a stream with openStream and reports its length at
 * once. It plays in real time, and play, stop, pause and resume return whether they had an effect.
 * vuData gives per-channel levels taken from the sound itself. Timing checks use steady_clock with
 * about 20 ms of slack, and checks that depend on the player still playing are skipped when the
 * machine ran late.
 */
#include "OggEncode.h"
#include "platform/OggAudioPlayer.h"
#include "platform/OggDecoder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

qint64 msSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Waits until the player stops playing; false when it still plays after the limit.
bool waitUntilSilent(const AudioPlayer &player, int limitMs = 5000)
{
    // Polls every 5 ms, giving up after limitMs.
    const auto start = Clock::now();
    while (player.isPlaying()) {
        if (msSince(start) > limitMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int level(const AudioPlayer &player)
{
    // Both channels start at -1 before the call, and the louder one is returned.
    int left = -1, right = -1;
    player.vuData(&left, &right);
    return std::max(left, right);
}

// The level once the sound has played for a while (the VU window must fill first).
int levelAfter(const AudioPlayer &player, int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return level(player);
}

TEST(AudioPlayer, LengthIsKnownRightAfterOpening)
{
    struct Case
    {
        int rate;
        int channels;
        int ms;
    };
    // Length must match the encoded duration exactly for several rates and channel counts,
    // including a 250 ms mono tone.
    for (const Case c : {Case{44100, 2, 1000}, Case{22050, 1, 1000}, Case{48000, 2, 1000}, Case{44100, 1, 250}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels, " << c.ms << " ms");
        auto player = createAudioPlayer();
        EXPECT_TRUE(player->openStream(encodeTone(c.ms, 0.5, c.rate, c.channels)));
        EXPECT_EQ(player->lengthMs(), c.ms);
        EXPECT_FALSE(player->isPlaying());
    }
}

TEST(AudioPlayer, PlaysInRealTimeUntilTheEndAndCanStartAgain)
{
    auto player = createAudioPlayer();
    player->setPlayerVolume(100, 100);
    player->openStream(encodeTone(600, 0.5));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto start = Clock::now();
        ASSERT_TRUE(player->play());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // This is checked only if the 100 ms sleep did not overrun badly, so a slow machine does
        // not fail a timing check.
        if (msSince(start) < 500) {
            EXPECT_TRUE(player->isPlaying());
        }
        ASSERT_TRUE(waitUntilSilent(*player));
        // The bound of 580 ms for a 600 ms tone allows timer slack. The second round shows that
        // play works again after a natural end.
        EXPECT_GE(msSince(start), 580); // never ends early
        EXPECT_EQ(player->lengthMs(), 600);
    }
    // stop returns false once nothing is playing.
    EXPECT_FALSE(player->stop()) << "stop after the end";
}

TEST(AudioPlayer, StopEndsTheSoundAndPlayStartsFromTheBeginning)
{
    auto player = createAudioPlayer();
    player->openStream(encodeTone(400, 0.5));
    ASSERT_TRUE(player->play());
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_TRUE(player->stop());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(level(*player), 0);

    const auto start = Clock::now();
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(waitUntilSilent(*player));
    // The bound of 380 ms for a 400 ms tone shows that play after stop starts from the beginning
    // instead of resuming.
    EXPECT_GE(msSince(start), 380) << "the second play starts again at the beginning";
}

TEST(AudioPlayer, PausedSoundReportsNotPlayingAndResumesWhereItWas)
{
    auto player = createAudioPlayer();
    player->openStream(encodeTone(400, 0.5));
    // pause needs a playing sound, and resume needs a paused one. Otherwise both return false.
    EXPECT_FALSE(player->pause()) << "nothing plays yet";
    EXPECT_FALSE(player->resume()) << "nothing is paused";
    ASSERT_TRUE(player->play());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto pausedAt = Clock::now();
    ASSERT_TRUE(player->pause());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(level(*player), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_FALSE(player->isPlaying()) << "a paused sound neither plays nor ends";
    EXPECT_FALSE(player->pause());

    ASSERT_TRUE(player->resume());
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(waitUntilSilent(*player));
    // The pause lasts 600 ms and about 300 ms of sound remain, so the end must come at least 800
    // ms after pausing.
    EXPECT_GE(msSince(pausedAt), 600 + 200) << "the rest of the sound plays after the pause";
}

TEST(AudioPlayer, OpeningReplacesAPlayingStream)
{
    auto player = createAudioPlayer();
    player->setPlayerVolume(100, 100);
    player->openStream(encodeTone(1000, 0.9));
    ASSERT_TRUE(player->play());
    // Levels are in percent of full scale, so a tone of amplitude 0.9 reads about 90.
    EXPECT_NEAR(levelAfter(*player, 100), 90, 4);

    QByteArray next = encodeTone(300, 0.3);
    EXPECT_TRUE(player->openStream(next));
    // The later level of about 30 confirms the new tone plays from the player's own data after
    // this buffer is overwritten.
    next.fill('x'); // the player holds its own copy
    EXPECT_FALSE(player->isPlaying()) << "the new stream waits for play";
    EXPECT_EQ(player->lengthMs(), 300);

    const auto start = Clock::now();
    ASSERT_TRUE(player->play());
    EXPECT_NEAR(levelAfter(*player, 100), 30, 4);
    ASSERT_TRUE(waitUntilSilent(*player));
    EXPECT_GE(msSince(start), 280);
}

TEST(AudioPlayer, BrokenOrEmptyDataDoesNotPlay)
{
    const QByteArray tone = encodeTone(300, 0.5);
    QByteArray scrambled = tone;
    // Flips bits in every seventh byte, which corrupts the headers and pages.
    for (int i = 0; i < scrambled.size(); i += 7)
        scrambled[i] = char(scrambled[i] ^ 0x5A);
    const struct
    {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("this is not a sound")},
        {"page marker only", QByteArray("OggS")},
        {"headers cut off", tone.left(60)},
        {"scrambled", scrambled},
    };
    auto player = createAudioPlayer();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a good stream playing, so a failed open must also drop the old
        // stream.
        player->openStream(encodeTone(300, 0.5));
        ASSERT_TRUE(player->play());
        EXPECT_FALSE(player->openStream(c.data));
        EXPECT_EQ(player->lengthMs(), 0);
        EXPECT_FALSE(player->play());
        EXPECT_FALSE(player->isPlaying()) << "the old stream is gone as well";
        EXPECT_EQ(level(*player), 0);
    }
}

TEST(AudioPlayer, CutOffStreamPlaysWhatItHas)
{
    // Noise fills many pages, so the cut leaves whole pages of sound behind the headers.
    quint32 seed = 1;
    const QByteArray noise = encodeOgg(44100, 1, 44100, [&seed](int, int) {
        // A linear congruential generator. Its top 24 bits divided by 2^24 give a value in [0,1),
        // which is mapped to [-0.3,0.3).
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24) * 0.6f - 0.3f;
    });
    auto player = createAudioPlayer();
    // Three quarters of one second of noise must open and report a length between the bounds.
    EXPECT_TRUE(player->openStream(noise.left(noise.size() * 3 / 4)));
    EXPECT_GT(player->lengthMs(), 100);
    EXPECT_LT(player->lengthMs(), 1000);
}

TEST(AudioPlayer, LevelsFollowTheSound)
{
    // Half a second of a half-scale tone, then half a second of silence.
    const QByteArray ogg =
        encodeOgg(44100, 2, 44100, [](int i, int) { return i < 22050 ? float(0.5 * std::sin(i * 0.0627)) : 0.0f; });
    auto player = createAudioPlayer();
    player->setPlayerVolume(20, 20); // levels are those of the sound, not of the volume
    player->openStream(ogg);
    ASSERT_TRUE(player->play());
    const auto start = Clock::now();
    const int loud = levelAfter(*player, 200);
    // The tone lasts 500 ms, so the level is compared only if the reading was taken before that.
    if (msSince(start) < 450) {
        EXPECT_NEAR(loud, 50, 4);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    if (player->isPlaying()) {
        EXPECT_LE(level(*player), 1) << "silence";
    }
    ASSERT_TRUE(waitUntilSilent(*player));
    EXPECT_EQ(level(*player), 0) << "after the end";
}

TEST(AudioPlayer, TwoPlayersPlayAtOnce)
{
    // The pause dialog's sample plays while the test's own sound is paused.
    auto test = createAudioPlayer();
    auto sample = createAudioPlayer();
    test->openStream(encodeTone(1000, 0.8));
    sample->openStream(encodeTone(300, 0.4));
    ASSERT_TRUE(test->play());
    ASSERT_TRUE(sample->play());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int testLevel = level(*test);
    const int sampleLevel = level(*sample);
    // Levels are compared only while both players are still playing.
    if (test->isPlaying() && sample->isPlaying()) {
        EXPECT_NEAR(testLevel, 80, 4);
        EXPECT_NEAR(sampleLevel, 40, 4);
    }
    ASSERT_TRUE(test->pause());
    // The 300 ms sample ends during the test player's pause, and the paused player must still
    // report not playing.
    ASSERT_TRUE(waitUntilSilent(*sample));
    EXPECT_FALSE(test->isPlaying());
    ASSERT_TRUE(test->resume());
    EXPECT_TRUE(test->isPlaying());
    test->stop();
    // Destroying one player must not change the other.
    sample.reset();
    EXPECT_FALSE(test->isPlaying());
}

TEST(AudioPlayer, CreationErrors)
{
    // Not created always fails, whatever the version. Created fails below 190 with the version
    // message, and 190 passes.
    const struct
    {
        bool created;
        int version;
        const char *message;
    } cases[] = {
        {false, 200, "Can't create libZPlay interface."},
        {false, 100, "Can't create libZPlay interface."},
        {true, 189, "Need libZPlay.dll version 1.90 and above."},
        {true, 190, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        if (!c.message) {
            EXPECT_NO_THROW(checkAudioPlayerCreated(c.created, c.version));
            continue;
        }
        try {
            checkAudioPlayerCreated(c.created, c.version);
            ADD_FAILURE() << "no error";
        } catch (const AudioPlayerError &e) {
            EXPECT_EQ(e.message(), QLatin1String(c.message));
        }
    }
    EXPECT_GE(kAudioPlayerVersion, 190);
}

TEST(AudioDecoder, ResamplesToTheOutputRateAndKeepsTheSourceLength)
{
    // A 500 ms mono tone at 22050 Hz, decoded at AudioOutput::rate, keeps lengthMs 500 and has
    // about rate / 2 frames, within 64 frames.
    const DecodedSound sound = decodeOgg(encodeTone(500, 0.5, 22050, 1), AudioOutput::rate);
    EXPECT_EQ(sound.lengthMs, 500);
    EXPECT_NEAR(double(sound.frames()), AudioOutput::rate / 2.0, 64.0);
}

} // namespace
