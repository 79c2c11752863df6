#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QSlider;
class QTimer;
class QToolButton;
class TozmZipFileSys;

// The options of the administration page: offered test variants, playback volume with the sample
// sound, waiting for Ctrl+Z after a test, countdown and warning bar.
class OptionsPage final : public QWidget
{
    Q_OBJECT
public:
    explicit OptionsPage(QWidget *parent = nullptr);
    ~OptionsPage() override;

    // The configuration archive whose tests.ini names the variants.
    void setConfigFS(TozmZipFileSys *configFS) { m_configFS = configFS; }

    // Fills the variant list, the volume and the wait option from tests.ini and zunderfeld.ini, then
    // the age limits.
    void LoadTestList();
    // Writes the page's options to zunderfeld.ini (failures are silent), then the age limits.
    void SaveOptions();

    QListWidget *lstTests() const { return m_lstTests; }
    QSlider *trkVol() const { return m_trkVol; }
    QToolButton *btnPlaySample() const { return m_btnPlaySample; }
    QLabel *lblSound() const { return m_lblSound; }
    QLabel *lblSoundSet() const { return m_lblSoundSet; }
    QCheckBox *cbWait() const { return m_cbWait; }
    QCheckBox *cbShowWarnPanel() const { return m_cbShowWarnPanel; }
    QCheckBox *cbShowCounter() const { return m_cbShowCounter; }
    QTimer *tmrVolume() const { return m_tmrVolume; }

    // The slider's value set by code: outside 10..99 it stays where it is, and no save is armed.
    void setVolumeByCode(int volume);
    // The save timer's tick (public for tests that drive the timer).
    void tmrVolumeTimer();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void trkVolChangedValue();
    void applyVolume();
    void lstTestsClickCheck(QListWidgetItem *item);
    void lblSoundSetClick();
    void cbShowCounterClick();

    TozmZipFileSys *m_configFS = nullptr;
    QListWidget *m_lstTests;
    QSlider *m_trkVol;
    QToolButton *m_btnPlaySample;
    QLabel *m_lblSound;
    QLabel *m_lblSoundSet;
    QCheckBox *m_cbWait;
    QCheckBox *m_cbShowWarnPanel;
    QCheckBox *m_cbShowCounter;
    QTimer *m_tmrVolume;
    int m_timerTag = 0; // 0: a save is pending, 1: the result message is shown
    bool m_fillingList = false;
    bool m_settingVolume = false;
};
