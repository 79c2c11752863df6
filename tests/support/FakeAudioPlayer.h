#pragma once

#include "platform/AudioPlayer.h"

#include <QByteArray>
#include <vector>

// A scripted audio player for the engine's tests. Its length and its level sequence are set by the
// test; time passes only when the test calls advance(). It plays when opened data are not empty.
class FakeAudioPlayer final : public AudioPlayer
{
public:
    // Script: the length reported after every openStream, and the levels (one per levelStepMs of
    // played time, the last one held) that vuData reports while playing.
    int scriptedLengthMs = 1000;
    std::vector<int> levels;
    int levelStepMs = 30;

    // Lets played time pass; a playing sound ends when it reaches its length.
    void advance(int ms);

    // What the code under test did.
    QByteArray openedData;
    int openCount = 0;
    int playCount = 0;
    int stopCount = 0;
    int volumeLeft = -1;
    int volumeRight = -1;
    int positionMs() const { return m_positionMs; }
    bool isPaused() const { return m_state == Paused; }

    bool setPlayerVolume(int left, int right) override;
    bool openStream(const QByteArray &ogg) override;
    bool play() override;
    bool isPlaying() const override { return m_state == Playing; }
    bool stop() override;
    bool pause() override;
    bool resume() override;
    int lengthMs() const override { return m_lengthMs; }
    void vuData(int *left, int *right) const override;

private:
    enum State
    {
        Stopped,
        Playing,
        Paused
    };
    State m_state = Stopped;
    int m_lengthMs = 0;
    int m_positionMs = 0;
};
