#pragma once

#include <QByteArray>

class QTextDocument;

// Reads rich text (RTF) into a QTextDocument, replacing its content. The subset that word processors
// write for simple documents: groups; the font and colour tables; bold, italic, underline,
// strike-through, super- and subscript, font, size, text and background colour; paragraphs with
// alignment, indents, spacing before and after, tab stops (left, centre, right, decimal) and page
// breaks; tabs, line breaks and the special characters; \'hh escapes in code page 1252 and \uN
// characters with their fallback skipped. Destinations without body text (every \* group, style
// sheet, info, pictures, headers, footers, list tables, field instructions) are skipped; a table
// degrades to one paragraph per row with its cells separated by tabs. A text that does not begin with
// "{\rtf" is taken as plain code page 1252 text.
//
// Lengths become document pixels (see documentDpi), font sizes points. Text after the last \par
// forms a last paragraph only when it is not empty; the document ends with its closing brace.
namespace RtfReader {

void read(const QByteArray &rtf, QTextDocument &document);

// Pixels per inch of the document unit: the unit in which Qt measures a text document's tab stops
// and that it scales to the resolution of the device a document is laid out for.
int documentDpi();

} // namespace RtfReader
