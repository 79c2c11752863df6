/*
 * Scales dialog lengths by the run context's display scale and gives a dialog the shared caption,
 * border, Arial font and fixed size.
 */
#include "DialogLook.h"

#include "foundation/RunContext.h"

#include <QDialog>

int dpiScaled(int pixels)
{
    const int scale = ctx().dpiScale > 0 ? ctx().dpiScale : 100;
    // Rounds half away from zero: at scale 125, 10 pixels gives (2500 + 100) / 200 = 13, and -10
    // gives (-2500 - 100) / 200 = -13.
    return static_cast<int>((static_cast<qint64>(pixels) * scale * 2 + (pixels < 0 ? -100 : 100)) / 200);
}

void setUpDialog(QDialog &dialog, const QString &caption, QSize size, bool scaled)
{
    const auto length = [scaled](int pixels) { return scaled ? dpiScaled(pixels) : pixels; };
    dialog.setWindowTitle(caption);
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(length(12));
    dialog.setFont(f);
    dialog.setFixedSize(length(size.width()), length(size.height()));
}
