#pragma once

#include "foundation/ui/TXImage.h"

#include <QImage>
#include <QPointer>
#include <QString>

class StagePictureRow;
class TestRun;

// The extra instruction picture (imgPBInstr) below the row of pictures: it fades in from white and
// fades out to white. Both extra pictures of a step share it, so a second fade in replaces the first.
// A click on it is logged.
class ExtraPicture
{
public:
    ExtraPicture(QWidget *stage, TestRun &run, StagePictureRow &row);
    ~ExtraPicture();
    ExtraPicture(const ExtraPicture &) = delete;
    ExtraPicture &operator=(const ExtraPicture &) = delete;

    // Fades "img\\" + name + ".jpg" in (position -1 centred below the row, 0 or 1 under the first or
    // second picture) or fades the extra picture out.
    void ShowExtraPicture(const QString &name, bool fadeIn, int position);

    TXImage *control() const { return m_control; }
    // 100 is the picture's own look; up to 200 (white) it is lightened.
    int brightness() const { return m_brightness; }

private:
    void setBrightness(int brightness);
    // One step of a fade: the brightness, a dispatch and a short sleep.
    void fadeStep(int brightness);

    TestRun &m_run;
    StagePictureRow &m_row;
    QPointer<TXImage> m_control;
    QImage m_picture;
    int m_brightness = 100;
};
