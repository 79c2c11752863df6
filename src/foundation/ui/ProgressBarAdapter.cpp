/*
 * Scales 64-bit byte counts into a QProgressBar's int range with one right shift shared by range
 * and position.
 */
#include "ProgressBarAdapter.h"

#include <limits>

ProgressBarAdapter::ProgressBarAdapter(QProgressBar *bar) : m_bar(bar) {}

ProgressBarAdapter::~ProgressBarAdapter() = default;

void ProgressBarAdapter::setMaximum(qint64 bytes)
{
    m_shift = 0;
    // E.g. 5,368,709,120 bytes needs shift 2, which gives a range of 1,342,177,280.
    while ((bytes >> m_shift) > std::numeric_limits<int>::max())
        ++m_shift;
    if (m_bar)
        m_bar->setRange(0, static_cast<int>(bytes >> m_shift));
}

void ProgressBarAdapter::setPosition(qint64 bytes)
{
    if (m_bar)
        m_bar->setValue(static_cast<int>(bytes >> m_shift));
}
