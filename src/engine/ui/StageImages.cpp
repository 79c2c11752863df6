/*
 * Helpers for the stage's TXImage controls. One sizes a control so that LoadPicture later fits by
 * width. One loads a .jpg entry into the control. One wires its left-button mouse-up to
 * TestRun::imgPBInstrClick.
 */
#include "StageImages.h"

#include "engine/EngineMath.h"
#include "engine/PictureLoader.h"
#include "engine/TestRun.h"
#include "foundation/ui/TXImage.h"

void SizeStageImage(TXImage &control, int designWidth, int layoutScale)
{
    control.hide();
    control.setAutoSize(false);
    // For example, design width 150 at scale 125 gives 187.5, which rounds to the even 188. A
    // height five times that keeps the width as the limiting side.
    const int width = RoundHalfEven(designWidth * double(layoutScale) / 100);
    control.resize(width, 5 * width);
}

void ShowPicture(const ContentSource &media, const QString &name, TXImage &control, bool antiAlias, int whitenThreshold)
{
    control.setPicture(LoadPicture(media, name + QStringLiteral(".jpg"), control.width(), control.height(), antiAlias,
                                   whitenThreshold));
}

void LogClicksOn(TXImage &control, TestRun &run)
{
    QObject::connect(&control, &TXImage::OnMouseUp, &control, [&run](TXImage *, Qt::MouseButton button) {
        try {
            if (button == Qt::LeftButton)
                run.imgPBInstrClick();
        } catch (const std::exception &e) {
            qWarning("Logging a click failed: %s", e.what());
        }
    });
}
