#pragma once

#include <QByteArray>
#include <QTextFormat>

class QTextDocument;

// Reads rich text (RTF) into a QTextDocument, replacing its content. The subset that word processors
// write for simple documents: groups; the font and colour tables; bold, italic, underline,
// strike-through, super- and subscript, font, size, text and background colour; paragraphs with
// alignment, indents, spacing before and after, tab stops (left, centre, right, decimal) and page
// breaks; tabs, line breaks and the special characters; \'hh escapes in code page 1252 and \uN
// characters with their fallback skipped. Tables become QTextTables with their cells' widths,
// borders, shading, vertical alignment and merges; nested tables stay readable as lines of
// tab-separated cells inside their cell. PNG and JPEG pictures (\pict, also a drawing object's picture)
// show inline at their size; pictures in other formats keep their place as an empty box. The paragraphs of a
// list begin with their numbers from the list table (see RtfLists). Destinations without body text (every
// unknown \* group, style sheet, info, headers, footers, footnotes, field instructions) are skipped; fields
// show their result. A text that does not begin with "{\rtf" is taken as plain code page 1252 text.
//
// Line spacing becomes the block's line height (multiple: proportional, at least: minimum, exactly:
// fixed). Tab stops are listed as Word and LibreOffice lay them, from the margin, default stops
// included; their leaders, keeping with the next paragraph, widow and orphan control and contextual spacing
// are properties of the block format (below), for the paginator. Lengths become document pixels (see
// documentDpi), font sizes points. Text after the last \par forms a last paragraph only when it is not empty;
// the document ends with its closing brace.
// Throws AppException (German message) for a document nested deeper than any word processor writes
// or with more table cells than a template can need; picture data beyond a cap is not decoded.
namespace RtfReader {

// What the document holds that the reader does not show.
struct Result
{
    int unshownPictures = 0;     // pictures in formats we cannot draw, or damaged or too large ones
    bool headersFooters = false; // page headers or footers
    bool footnotes = false;
};

Result read(const QByteArray &rtf, QTextDocument &document);

// A property of the root frame's format: the document asks for the spacing between two paragraphs to be
// the larger of the space after the one and before the other, not their sum (\htmautsp, which
// LibreOffice writes into the RTF of every .docx).
constexpr int kCollapsedSpacing = QTextFormat::UserProperty + 1;
// Properties of a paragraph's block format that the paginator honours: the paragraph stands on the page of the
// next one (\keepn, Word's headings); no page begins with its last line nor ends with its first (\widctlpar, or
// \widowctrl for the whole document); no space between it and a neighbour of the same style (\contextualspace,
// Word's lists); its style's number (\s).
constexpr int kKeepWithNext = QTextFormat::UserProperty + 2;
constexpr int kWidowControl = QTextFormat::UserProperty + 3;
constexpr int kContextualSpacing = QTextFormat::UserProperty + 4;
constexpr int kStyle = QTextFormat::UserProperty + 5;
// The leaders of a paragraph's tab stops (\tldot, \tlhyph, \tlul, ...): a string of one character a stop of its
// tab positions, the character that fills the room before the stop, a blank for none.
constexpr int kTabLeaders = QTextFormat::UserProperty + 6;

// Pixels per inch of the document unit: the unit in which Qt measures a text document's tab stops
// and that it scales to the resolution of the device a document is laid out for.
int documentDpi();

} // namespace RtfReader
