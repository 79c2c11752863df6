/*
 * Converts the client size into the layout scale and reads the window's colour, font and bar
 * settings, each setting falling back to a fixed default when its text is not a number.
 */
#include "StageLook.h"

#include "EngineMath.h"

int LayoutScale(const QSize &client, int leftPanelWidth)
{
    // Client 1000 x 800 with panel 300: width gives MulDiv(100, 700, 1400) = 50, height gives 76,
    // so the scale is 50.
    return qMin(MulDiv(100, client.width() - leftPanelWidth, kDesignStageWidth),
                MulDiv(100, client.height(), kDesignStageHeight));
}

int ScaleDesign(int designLength, int scale)
{
    return MulDiv(designLength, scale, 100);
}

QColor ColourSetting(const QString &text, int fallbackBgr)
{
    // The "$" prefix makes StrToIntDef read the text as hexadecimal.
    const int bgr = StrToIntDef(QStringLiteral("$00") + text, fallbackBgr);
    // TColor $00BBGGRR; the high byte of the setting's number is always zero here.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QColor CounterColour(const QString &setting)
{
    return ColourSetting(setting, 0xE0E0E0);
}

QColor WarnBarColour(const QString &setting)
{
    return ColourSetting(setting, 0x00FFFF);
}

int CounterFontSize(const QString &setting)
{
    return StrToIntDef(setting, 50);
}

int WarnBarHeight(const QString &setting)
{
    return StrToIntDef(setting, 17);
}
