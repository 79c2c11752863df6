#pragma once

#include "platform/workbook/XlsWriter.h"

#include <QByteArray>
#include <QRgb>
#include <deque>

// The BIFF8 record layer of the XLS writer.
namespace Biff8 {

// Index (8..63) of the colour in the standard palette that a file without its own palette uses; 0 when
// the colour is not there. The first of equal entries wins.
int paletteIndex(QRgb color);
// The opaque colour of palette entry 8..63; 0 outside.
QRgb paletteColor(int index);

// The workbook stream: the global records, the shared strings and one substream per sheet.
QByteArray encodeWorkbook(const std::deque<XlsSheet> &sheets);

} // namespace Biff8
