#pragma once

#include <QRectF>

class QPainter;
class QPaintDevice;
class QTextDocument;

namespace Pagination {

// Qt's tab stops have no leaders: the room up to a stop with a leader (RtfReader::kTabLeaders) is filled here with
// its character in the tab's font, as LibreOffice fills it, for the lines whose text top lies in clip (document
// coordinates). device: the one the document is laid out for; scale: device dots per document pixel.
void drawTabLeaders(QPainter &painter, const QTextDocument &document, const QPaintDevice &device, const QRectF &clip,
                    qreal scale);

} // namespace Pagination
