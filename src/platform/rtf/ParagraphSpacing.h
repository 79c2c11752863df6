#pragma once

#include <QTextFrame>

class QTextBlock;
class QTextDocument;
class QTextTableCell;

// The spacing of paragraphs and tables as word processors lay it out, moved to where Qt's layout keeps it.
namespace Pagination {

// In a cell's format: the part of its bottom padding that is the space after its last paragraph.
constexpr int kSpaceBelowText = QTextFormat::UserProperty + 101;

// The character format of an empty block that only holds a place (before a table, between the parts of a
// split table, or carrying spacing): the smallest height Qt's layout gives a line.
QTextCharFormat placeholderFormat();
// Whether the block is such a placeholder: it shows nothing.
bool isPlaceholder(const QTextBlock &block);

// Qt grows tab stops and the space above and below paragraphs with the device's resolution, but takes
// the indents as device pixels: the document gets its indents in device pixels.
void scaleIndents(QTextDocument &document, qreal factor);

// Word processors add the space after a paragraph to the space before the next one (a document that asks
// for it takes the larger of the two: collapse) and keep both at the edges of tables and cells; Qt's
// layout takes the larger of the two and drops them at those edges. The spacing moves to where Qt's layout
// keeps it: before a paragraph and into the paddings of a cell. Around a table it goes into empty blocks
// (which Qt's layout hides, keeping only their spacing), not into the table's margins, which Qt repeats on
// every page a row runs over and keeps free at every page's end. cell: the cell the items are in, if any.
void respace(QTextFrame::iterator it, const QTextFrame::iterator &end, QTextTableCell *cell, bool collapse,
             qreal scale);

} // namespace Pagination
