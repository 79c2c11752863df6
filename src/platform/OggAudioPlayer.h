#pragma once

#include "platform/AppException.h"
#include "platform/AudioOutput.h"
#include "platform/AudioPlayer.h"

#include <memory>

// The audio player could not be created; the message is the player's creation error.
ZF_DECLARE_EXCEPTION(AudioPlayerError)

// The program's audio player: decodes the whole OGG sound when it is opened and plays it as one voice of
// the shared output. Its VU levels are those of the sound itself, independent of the player's volume, so
// a figure's mouth moves at any volume setting.
class OggAudioPlayer final : public AudioPlayer
{
public:
    explicit OggAudioPlayer(AudioOutput &output);
    ~OggAudioPlayer() override;
    OggAudioPlayer(const OggAudioPlayer &) = delete;
    OggAudioPlayer &operator=(const OggAudioPlayer &) = delete;

    bool setPlayerVolume(int left, int right) override;
    bool openStream(const QByteArray &ogg) override;
    bool play() override;
    bool isPlaying() const override;
    bool stop() override;
    bool pause() override;
    bool resume() override;
    int lengthMs() const override;
    void vuData(int *left, int *right) const override;

private:
    AudioOutput &m_output;
    AudioVoice m_voice;
    int m_lengthMs = 0;
};

// The version our audio layer reports, times 100.
constexpr int kAudioPlayerVersion = 200;

// Creates a player on the shared output; throws AudioPlayerError "Can't create libZPlay interface." when
// the output cannot be set up.
std::unique_ptr<AudioPlayer> createAudioPlayer();
// The checks of player creation: throws AudioPlayerError with the creation or the version message.
void checkAudioPlayerCreated(bool created, int versionTimes100);
