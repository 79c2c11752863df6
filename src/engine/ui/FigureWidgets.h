#pragma once

#include "engine/FigureStage.h"

#include <QLabel>
#include <QPointer>
#include <array>
#include <functional>

class QProgressBar;

// A transparent picture of the stage that stretches its picture over its geometry. A press on it is
// its own (it does not count as a click on the window background); onPress, when set, hears it.
class StageLabel final : public QLabel
{
public:
    explicit StageLabel(QWidget *parent);
    std::function<void()> onPress;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// The figure (imgAni), the presenter's mouth (imgMund) and the mouse picture (imgMaus) of the test
// window, all hidden until shown, and the window's progress bar of frame loading (pb1).
class FigureWidgets final : public FigureStage
{
public:
    FigureWidgets(QWidget *window, QProgressBar *progress);

    void setPicture(FigureImage which, const QImage &picture) override;
    void setGeometry(FigureImage which, const QRect &rect) override;
    QRect geometry(FigureImage which) const override;
    void setVisible(FigureImage which, bool visible) override;
    bool isVisible(FigureImage which) const override;
    void setProgressMaximum(int maximum) override;
    void setProgress(int position) override;
    void hideProgress() override;

    StageLabel *label(FigureImage which) const { return m_labels[static_cast<size_t>(which)]; }
    void hideAll();

private:
    std::array<QPointer<StageLabel>, 3> m_labels;
    QPointer<QProgressBar> m_progress;
};
