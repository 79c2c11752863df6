/*
 * Maps sound levels to mouth pictures. UpdateReferenceLevel keeps a reference level from recent
 * speech, which TeacherFrame compares against.
 */
#include "LipSync.h"

void LipSync::UpdateReferenceLevel(unsigned level)
{
    // Only the first silent level after speech resets the history to the reference 65 and switches
    // the frame set between a and b.
    if (level <= kSilence) {
        if (m_inSilence)
            return;
        m_inSilence = true;
        m_history.fill(0);
        m_history[0] = 65;
        m_reference = 65;
        m_useSetA = !m_useSetA;
        return;
    }
    m_inSilence = false;
    unsigned sum = level;
    unsigned count = 1;
    // The reference is the mean of the new level and the nonzero entries among the first seven of
    // the history; for example, 100 with 80 and 60 gives 240 / 3 = 80.
    for (size_t i = 0; i < 7; ++i) {
        if (m_history[i] != 0) {
            sum += m_history[i];
            ++count;
        }
    }
    m_reference = sum / count;
    for (size_t i = m_history.size() - 1; i > 0; --i)
        m_history[i] = m_history[i - 1];
    m_history[0] = level;
}

QString LipSync::TeacherFrame(unsigned level) const
{
    const QChar set = m_useSetA ? QLatin1Char('a') : QLatin1Char('b');
    // Frames go from 1 for silence, to 2 below the reference, to 3 at or above it.
    const QChar stage = level <= kSilence     ? QLatin1Char('1')
                        : level < m_reference ? QLatin1Char('2')
                                              : QLatin1Char('3');
    return QString(set) + stage;
}

QString LipSync::MouthPicture(unsigned level)
{
    return level <= kSilence ? QStringLiteral("m1") : level <= 65 ? QStringLiteral("m2") : QStringLiteral("m3");
}
