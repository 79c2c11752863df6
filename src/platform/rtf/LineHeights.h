#pragma once

class QPaintDevice;
class QTextDocument;

// Sets the line height of every paragraph of a document to the one LibreOffice and Word give it, for the
// layout on a device. Qt takes a font's line from the Windows ascent and descent of its OS/2 table (or,
// for a Type 1 font, from its bounding box) and rounds it up to whole device pixels; LibreOffice takes
// ascender, descender and line gap of the hhea table, unrounded. Helvetica (Nimbus Sans) lines are thus
// 1.374 em high in Qt and 1.2 em in LibreOffice. Spacing of a multiple of the line is scaled by the same
// ratio, at-least spacing is compared with LibreOffice's line, exact spacing stays. Paragraphs with a
// picture keep Qt's lines.
void MatchLineHeights(QTextDocument &document, const QPaintDevice &device);
