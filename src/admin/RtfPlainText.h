#pragma once

#include <QByteArray>
#include <QString>

// The text of an RTF document without its formatting: paragraphs become line breaks, \'hh escapes are
// code page 1252, destinations (font and colour tables, pictures, \* groups) are skipped. A text that
// is no RTF is returned as code page 1252 text.
QString RtfPlainText(const QByteArray &rtf);
