#include "EngineFakes.h"

#include "engine/Clock.h"
#include "engine/TestRun.h"
#include "platform/AppException.h"

bool FakeAudioPlayer::setPlayerVolume(int left, int right)
{
    m_volumes << qMakePair(left, right);
    return true;
}

bool FakeAudioPlayer::openStream(const QByteArray &ogg)
{
    m_opened << ogg;
    m_playing = false;
    m_paused = false;
    m_length = 0;
    if (ogg.startsWith("ogg ")) {
        bool ok = false;
        const int length = ogg.mid(4).trimmed().toInt(&ok);
        m_length = ok && length > 0 ? length : 0;
    }
    return true;
}

bool FakeAudioPlayer::play()
{
    m_start = m_clock.nowMs();
    m_paused = false;
    m_playing = m_length > 0;
    return true;
}

bool FakeAudioPlayer::isPlaying() const
{
    return m_playing && !m_paused && m_clock.nowMs() < m_start + m_length;
}

bool FakeAudioPlayer::stop()
{
    ++m_stops;
    m_playing = false;
    m_paused = false;
    return true;
}

bool FakeAudioPlayer::pause()
{
    if (isPlaying()) {
        m_paused = true;
        m_pausedAt = m_clock.nowMs();
    }
    return true;
}

bool FakeAudioPlayer::resume()
{
    if (m_paused) {
        m_start += m_clock.nowMs() - m_pausedAt;
        m_paused = false;
    }
    return true;
}

void FakeAudioPlayer::vuData(int *left, int *right) const
{
    *left = *right = isPlaying() ? 50 : 0;
}

void FakeAudioPlayer::startPlaying(int lengthMs)
{
    openStream("ogg " + QByteArray::number(lengthMs));
    play();
}

QString MemoryContentSource::key(const QString &name)
{
    QString k = name.toLower();
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return k;
}

void MemoryContentSource::add(const QString &name, const QByteArray &bytes)
{
    m_entries.insert(key(name), bytes);
}

void MemoryContentSource::addText(const QString &name, const QString &text)
{
    add(name, text.toUtf8());
}

QByteArray MemoryContentSource::GetStream(const QString &name) const
{
    m_reads << name;
    const QString k = key(name);
    if (m_failing.contains(k))
        throw FileError(QStringLiteral("Der Eintrag ") + name + QStringLiteral(" ist beschädigt."));
    const auto it = m_entries.constFind(k);
    if (it != m_entries.cend())
        return *it;
    if (m_missingRaises)
        throw FileError(QStringLiteral("Die Datei ") + name + QStringLiteral(" fehlt."));
    return QByteArray();
}

bool SpecialPartsSpy::record(const QString &call)
{
    calls << call;
    if (!m_keyDuring.isEmpty() && call.startsWith(m_keyDuring)) {
        m_run.state().pendingNavKey = m_key;
        m_keyDuring.clear();
    }
    return true;
}
