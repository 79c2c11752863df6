#pragma once

#include <QtGlobal>

class QTextDocument;

// The breaking of paragraphs at the ends of pages and lines, where Qt's layout does it otherwise than a word
// processor. Each works on the document laid out on pages of pageHeight device dots.
namespace Pagination {

// A tab whose stop lies beyond the end of its line begins the next line in Word and LibreOffice; Qt lets it
// run over the end and wraps only what follows it. Such a tab gets a line break before it.
void breakOverflowingTabs(QTextDocument &document);

// A line that begins a page begins at the page's top, as in a word processor. Qt's layout can leave two spaces
// above it: the part of the space before a paragraph pushed onto the page that reached past the page's end, which
// goes, and the room below the text of a line of a multiple at the end of the page before that reached past the
// page's end: LibreOffice places such a line where its text fits and drops that spacing. The line before then
// becomes a paragraph of its own whose room ends at the page's end. Lines are settled from the top down, each in
// the layout that the ones above leave. scale: device dots per document pixel.
//
// A paragraph of widow and orphan control (RtfReader::kWidowControl) neither ends a page with its first line nor
// begins one with its last: it moves to the next page whole, or with its last two lines. A paragraph that keeps
// with the next (RtfReader::kKeepWithNext) moves to the next one's page, with those before it that keep with it.
// The end of each page is settled before the top of the next.
void settlePages(QTextDocument &document, qreal pageHeight, qreal scale);

// The lines after a table begin their page at its top, as after a paragraph (settlePages). Qt's layout keeps the part
// of the space before a paragraph that reached past the page's end, and takes a place within 1/128 of a page's height
// above its end for the next page (it rounds page numbers to 64ths): after a table that ends there, it lets the next
// lines run over the page's end. The space before the line's paragraph (parted before the line where it is not the
// first) makes up the difference. Returns whether a line moved.
bool settleAfterTables(QTextDocument &document, qreal pageHeight, qreal scale);

// Qt draws a paragraph whole wherever a part of it shows: one running over a page's end would stand on
// both pages (clipped, but in a PDF its text twice). Such a paragraph is parted where the page ends.
void partParagraphsAtPageEnds(QTextDocument &document, qreal pageHeight);

} // namespace Pagination
