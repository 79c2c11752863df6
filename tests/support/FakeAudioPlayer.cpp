/*
 * Simulates an audio player for tests. openStream takes its length from scriptedLengthMs unless
 * the data are empty, play starts again at position 0, and time moves only through advance, which
 * stops playback at the length. Calls are counted whether or not they succeed, and vuData reads
 * the scripted levels by elapsed play time.
 */
#include "FakeAudioPlayer.h"

#include <algorithm>

void FakeAudioPlayer::advance(int ms)
{
    if (m_state != Playing)
        return;
    m_positionMs = std::min(m_positionMs + ms, m_lengthMs);
    if (m_positionMs >= m_lengthMs)
        m_state = Stopped;
}

bool FakeAudioPlayer::setPlayerVolume(int left, int right)
{
    volumeLeft = left;
    volumeRight = right;
    return true;
}

bool FakeAudioPlayer::openStream(const QByteArray &ogg)
{
    openedData = ogg;
    ++openCount;
    m_state = Stopped;
    m_positionMs = 0;
    m_lengthMs = ogg.isEmpty() ? 0 : scriptedLengthMs;
    return m_lengthMs > 0;
}

bool FakeAudioPlayer::play()
{
    ++playCount;
    if (m_lengthMs <= 0)
        return false;
    m_positionMs = 0;
    m_state = Playing;
    return true;
}

bool FakeAudioPlayer::stop()
{
    ++stopCount;
    const bool was = m_state != Stopped;
    m_state = Stopped;
    m_positionMs = 0;
    return was;
}

bool FakeAudioPlayer::pause()
{
    if (m_state != Playing)
        return false;
    m_state = Paused;
    return true;
}

bool FakeAudioPlayer::resume()
{
    if (m_state != Paused)
        return false;
    m_state = Playing;
    return true;
}

void FakeAudioPlayer::vuData(int *left, int *right) const
{
    int level = 0;
    if (m_state == Playing && !levels.empty())
        level = levels[std::min<size_t>(size_t(m_positionMs / std::max(1, levelStepMs)), levels.size() - 1)];
    if (left)
        *left = level;
    if (right)
        *right = level;
}
