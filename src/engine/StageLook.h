#pragma once

#include <QColor>
#include <QSize>
#include <QString>

// The look of the test window: the layout scale of the 1400 x 1050 design stage and the counter and
// warning-bar settings.

inline constexpr int kDesignStageWidth = 1400;
inline constexpr int kDesignStageHeight = 1050;

// The smaller of 100 x stage width / 1400 and 100 x client height / 1050, each rounded (MulDiv); the
// stage is the client area right of the left panel.
int LayoutScale(const QSize &client, int leftPanelWidth);
// A design length on the stage: length x scale / 100, rounded.
int ScaleDesign(int designLength, int scale);

// A colour setting written as six hexadecimal digits in the order blue, green, red ("e0e0e0"), as
// "$00" + text is read; fallback (0xBBGGRR) when the text is not such a number.
QColor ColourSetting(const QString &text, int fallbackBgr);
QColor CounterColour(const QString &setting); // fallback $E0E0E0
QColor WarnBarColour(const QString &setting); // fallback $00FFFF, yellow
int CounterFontSize(const QString &setting);  // points; 50 when not a number
int WarnBarHeight(const QString &setting);    // pixels; 17 when not a number
