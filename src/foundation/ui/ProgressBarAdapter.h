#pragma once

#include "foundation/FileUtils.h"

#include <QPointer>
#include <QProgressBar>

// Shows the progress of a file copy in a progress bar, in bytes (scaled down for files over 2 GB,
// where the bar's int range ends).
class ProgressBarAdapter final : public CopyProgress
{
public:
    explicit ProgressBarAdapter(QProgressBar *bar);
    ~ProgressBarAdapter() override;

    void setMaximum(qint64 bytes) override;
    void setPosition(qint64 bytes) override;

private:
    QPointer<QProgressBar> m_bar;
    int m_shift = 0;
};
