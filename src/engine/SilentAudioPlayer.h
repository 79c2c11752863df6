#pragma once

#include "platform/AudioPlayer.h"

// A player that plays nothing: every sound has length 0 and is never playing. Serves where no real
// player is available.
class SilentAudioPlayer final : public AudioPlayer
{
public:
    bool setPlayerVolume(int, int) override { return true; }
    bool openStream(const QByteArray &) override { return true; }
    bool play() override { return true; }
    bool isPlaying() const override { return false; }
    bool stop() override { return true; }
    bool pause() override { return true; }
    bool resume() override { return true; }
    int lengthMs() const override { return 0; }
    void vuData(int *left, int *right) const override
    {
        *left = 0;
        *right = 0;
    }
};
