#pragma once

#include <QBrush>
#include <QList>
#include <QSizeF>
#include <functional>
#include <memory>

class QTextDocument;

// The splitting of table rows at the ends of pages.
namespace Pagination {

// A copy of the document as laid out so far, for the device, without a page size.
using PreparedCopy = std::function<std::unique_ptr<QTextDocument>()>;

// Qt's layout lets a table row run over the end of a page, its lines going on on the next; a row that does not
// fit moves whole to the next page instead, unless it alone is longer than a page: its table is split there and
// the rest begins the next page, headed by copies of the heading rows. Returns the document with its tables
// split, laid out on pages of the size given; null where it stays as it is (no row runs over a page's end, or
// the splits would leave a page empty). scale: device dots per document pixel.
std::unique_ptr<QTextDocument> splitTables(const QTextDocument &document, const PreparedCopy &prepared,
                                           const QSizeF &page, qreal scale);

// Where the layout breaks a row longer than a page at boundary (a page's end), the cells' frame stays
// open there; a word processor closes it with a line below the last text above the break and opens the
// next page with one. In document coordinates; width: the text area's, scale: device dots per document
// pixel.
struct RowBreak
{
    qreal left = 0;
    qreal right = 0;
    qreal textEnd = 0; // the end of the cells above the break: their last line and their padding
    qreal width = 0;   // of the line
    QBrush brush;
};

QList<RowBreak> rowBreaks(const QTextDocument &document, qreal width, qreal boundary, qreal scale);

} // namespace Pagination
