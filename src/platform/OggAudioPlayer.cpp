/*
 * Plays one decoded OGG sound as a voice of the shared AudioOutput. The voice stays attached for
 * the player's whole lifetime. openStream decodes everything up front and swaps the samples in,
 * and the transport calls forward to the output. vuData reads the voice's samples directly rather
 * than asking the output. createAudioPlayer turns a failure to start the output into
 * AudioPlayerError.
 */
#include "OggAudioPlayer.h"

#include "platform/OggDecoder.h"

#include <algorithm>
#include <cmath>
#include <system_error>

OggAudioPlayer::OggAudioPlayer(AudioOutput &output) : m_output(output)
{
    m_output.attach(&m_voice);
}

OggAudioPlayer::~OggAudioPlayer()
{
    m_output.detach(&m_voice);
}

bool OggAudioPlayer::setPlayerVolume(int left, int right)
{
    // Percentages are clamped, so 150 gives a gain of 1.0 and -5 gives 0.0. The call always
    // reports success.
    m_voice.gainLeft = float(std::clamp(left, 0, 100)) / 100.0f;
    m_voice.gainRight = float(std::clamp(right, 0, 100)) / 100.0f;
    return true;
}

bool OggAudioPlayer::openStream(const QByteArray &ogg)
{
    DecodedSound sound = decodeOgg(ogg, AudioOutput::rate);
    // The previous samples come back in `sound` and are freed here, outside the output's lock.
    m_output.replaceSamples(&m_voice, sound.samples);
    m_lengthMs = sound.lengthMs;
    // Broken or empty data decodes to zero length, which reports failure.
    return m_lengthMs > 0;
}

bool OggAudioPlayer::play()
{
    return m_output.start(&m_voice);
}

bool OggAudioPlayer::isPlaying() const
{
    return m_voice.state == AudioVoice::Playing;
}

bool OggAudioPlayer::stop()
{
    return m_output.stop(&m_voice);
}

bool OggAudioPlayer::pause()
{
    return m_output.pause(&m_voice);
}

bool OggAudioPlayer::resume()
{
    return m_output.resume(&m_voice);
}

int OggAudioPlayer::lengthMs() const
{
    return m_lengthMs;
}

void OggAudioPlayer::vuData(int *left, int *right) const
{
    // Peak of the last ~30 ms before the play position. The samples change only on this thread.
    float peakLeft = 0.0f;
    float peakRight = 0.0f;
    if (m_voice.state == AudioVoice::Playing) {
        const int64_t end = std::min<int64_t>(m_voice.position, int64_t(m_voice.samples.size() / 2));
        // Position counts frames. The window is rate * 30 / 1000 frames, 1440 at 48000 Hz, and
        // both ends stay within the decoded frames.
        const int64_t begin = std::max<int64_t>(0, end - AudioOutput::rate * 30 / 1000);
        const float *s = m_voice.samples.data();
        for (int64_t i = begin; i < end; ++i) {
            peakLeft = std::max(peakLeft, std::fabs(s[2 * i]));
            peakRight = std::max(peakRight, std::fabs(s[2 * i + 1]));
        }
    }
    // A peak of 0.456 gives 46. Samples louder than full scale show as 100.
    const auto level = [](float peak) { return int(std::lround(std::min(peak, 1.0f) * 100.0f)); };
    if (left)
        *left = level(peakLeft);
    if (right)
        *right = level(peakRight);
}

void checkAudioPlayerCreated(bool created, int versionTimes100)
{
    if (!created)
        throw AudioPlayerError(QStringLiteral("Can't create libZPlay interface."));
    if (versionTimes100 < 190)
        throw AudioPlayerError(QStringLiteral("Need libZPlay.dll version 1.90 and above."));
}

std::unique_ptr<AudioPlayer> createAudioPlayer()
{
    AudioOutput *output = nullptr;
    try {
        output = &AudioOutput::instance();
    } catch (const std::system_error &) {
        // the output thread could not start
    }
    // kAudioPlayerVersion is 200, so only the creation check can throw here.
    checkAudioPlayerCreated(output != nullptr, kAudioPlayerVersion);
    return std::make_unique<OggAudioPlayer>(*output);
}
