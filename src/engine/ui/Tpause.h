#pragma once

#include "foundation/ui/DrawnFrameDialog.h"

#include <optional>

class QLabel;
class QSlider;
class QToolButton;

// The pause dialog over the running test: F5 (or its picture) continues with result 1, F8 (or its
// picture) aborts with result 2, and every other way of closing it aborts as well; Esc does nothing.
// It also sets the test's playback volume (soundVolume, also the live sample's), plays the test's
// sample sound and sets the system's master volume; the two volume sliders show on request. F5, F8 and
// the close requested while the sample plays take effect once it has ended.
// It draws its own border and caption, so that no window manager adds border icons.
class Tpause final : public DrawnFrameDialog
{
public:
    // Heights of the collapsed and the expanded dialog, border and caption included.
    static constexpr int CollapsedHeight = 181;
    static constexpr int ExpandedHeight = 291;

    // Shown centred on centreOn (the screen without one); the dialog has no owner.
    explicit Tpause(QWidget *centreOn = nullptr);
    ~Tpause() override;

    void imgF5Click();
    void imgF8Click();
    void lblWeitereClick();
    void btnPlaySampleClick();

    bool expanded() const;

    void done(int result) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();
    void trkVolChangedValue();
    void trksysvolChangedValue();
    void setExpanded(bool expanded);

    QWidget *m_centreOn;
    QWidget *m_client;
    // Nesting of the sample's wait, and the result asked for meanwhile.
    int m_sampleWaits = 0;
    std::optional<int> m_resultAfterSample;
    QLabel *imgF8;
    QLabel *imgF5;
    QSlider *trkVol;
    QToolButton *btnPlaySample;
    QLabel *lblWeitere;
    QSlider *trksysvol;
};
