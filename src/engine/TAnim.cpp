/*
 * Reads a frame's reference width and mouth position from its description lines, and scales the
 * mouth to the figure's width, rounding half to even.
 */
#include "TAnim.h"

#include "EngineMath.h"
#include "platform/AppException.h"

namespace {

int configNumber(const QString &line)
{
    int value = 0;
    if (!TryStrToInt(line, value))
        throw AppException(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(line));
    return value;
}

} // namespace

void ReadFrameConfig(const QStringList &lines, TAnim &frame)
{
    int *const fields[] = {&frame.RefWidth, &frame.MouthX, &frame.MouthY};
    for (qsizetype i = 0; i < 3; ++i)
        *fields[i] = i < lines.size() ? configNumber(lines[i]) : 0;
}

QPoint ScaledMouth(const TAnim &frame, int figureWidth)
{
    if (frame.RefWidth <= 0)
        return {frame.MouthX, frame.MouthY};
    // For example, RefWidth 200, mouth (101, 50) and a figure 100 wide give factor 0.5, so the
    // mouth becomes (50, 25), with 50.5 rounded to 50.
    const double factor = double(figureWidth) / frame.RefWidth;
    return {RoundHalfEven(frame.MouthX * factor), RoundHalfEven(frame.MouthY * factor)};
}
