#pragma once

#include <QString>

class ContentSource;
class TestRun;
class TXImage;

// Sizes a picture control of the stage so that a later ShowPicture fits the picture by its width: the
// control is hidden, auto-size off, width = design width x layout scale / 100 (rounded, halves to
// even), height five times that.
void SizeStageImage(TXImage &control, int designWidth, int layoutScale);

// Shows the entry name + ".jpg" fitted into the control's current size (LoadPicture); a missing entry
// leaves the control without a picture.
void ShowPicture(const ContentSource &media, const QString &name, TXImage &control, bool antiAlias,
                 int whitenThreshold);

// A click on the control logs "PB Instruction Clicked" (the extra picture and the demonstration's hand).
void LogClicksOn(TXImage &control, TestRun &run);
