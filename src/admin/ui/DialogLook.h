#pragma once

#include <QSize>

class QDialog;
class QString;

// How the administration's dialogs look.

// Lengths at 96 dpi scaled by the display scale (unchanged at 100), rounded to the nearest pixel.
int dpiScaled(int pixels);

// Caption, a dialog border without help button, font Arial 12 pixels and the fixed client size; font
// and size follow the display scale when scaled is set.
void setUpDialog(QDialog &dialog, const QString &caption, QSize size, bool scaled);
