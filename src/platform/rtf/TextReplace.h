#pragma once

#include <QString>

class QTextDocument;

// Replaces every occurrence of find in the document, found without regard to case and also inside
// longer words, by text. The text goes in as plain text with the character format of the replaced
// characters; a carriage return, alone or followed by a line feed, and a lone line feed start a new
// paragraph of the same paragraph format. The search goes on behind each inserted text, so a text
// that contains find is inserted once. Returns the number of replacements.
int ReplaceInDocument(QTextDocument &document, const QString &find, const QString &text);
