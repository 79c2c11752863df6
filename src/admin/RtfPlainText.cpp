/*
 * Turns RTF bytes into plain text in one scan. The scan keeps a skip flag per group, drops control
 * words and hidden destinations, and maps par, line and tab to newline and tab. The kept bytes are
 * then decoded as Windows-1252.
 */
#include "RtfPlainText.h"

#include "platform/Cp1252.h"

#include <QList>

namespace {

bool isDestination(const QByteArray &word)
{
    static const QList<QByteArray> skipped{"fonttbl", "colortbl",  "stylesheet",        "info",      "pict",  "header",
                                           "footer",  "listtable", "listoverridetable", "generator", "object"};
    return skipped.contains(word);
}

} // namespace

QString RtfPlainText(const QByteArray &rtf)
{
    // Input without the RTF signature is decoded whole and is not trimmed.
    if (!rtf.startsWith("{\\rtf"))
        return Cp1252::decode(rtf);
    QByteArray out;
    QList<bool> skip{false}; // per group: its text is not shown
    const qsizetype n = rtf.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = rtf[i];
        if (c == '{') {
            // A new group inherits its parent's skip flag. The root entry is never popped, so
            // surplus closing braces change nothing.
            skip << skip.last();
        } else if (c == '}') {
            if (skip.size() > 1)
                skip.removeLast();
        } else if (c == '\\' && i + 1 < n) {
            const char next = rtf[i + 1];
            if (next == '\'' && i + 3 < n) {
                bool ok = false;
                // \'e4 appends the byte 0xE4 for the final decode.
                const int code = rtf.mid(i + 2, 2).toInt(&ok, 16);
                if (ok && !skip.last())
                    out += static_cast<char>(code);
                i += 3;
            } else if (next == '*') {
                // \* hides the rest of the current group.
                skip.last() = true;
                ++i;
            } else if (next == '\\' || next == '{' || next == '}') {
                if (!skip.last())
                    out += next;
                ++i;
            } else if (QChar::isLetter(static_cast<uchar>(next))) {
                qsizetype j = i + 1;
                while (j < n && QChar::isLetter(static_cast<uchar>(rtf[j])))
                    ++j;
                const QByteArray word = rtf.mid(i + 1, j - i - 1);
                while (j < n && (rtf[j] == '-' || QChar::isDigit(static_cast<uchar>(rtf[j]))))
                    ++j;
                if (j < n && rtf[j] == ' ')
                    ++j; // the blank ends the control word
                i = j - 1;
                if (isDestination(word))
                    skip.last() = true;
                else if (!skip.last() && (word == "par" || word == "line"))
                    out += '\n';
                else if (!skip.last() && word == "tab")
                    out += '\t';
            } else {
                // Any other control symbol is dropped together with the character that follows it.
                ++i;
            }
        } else if (c != '\r' && c != '\n' && !skip.last()) {
            out += c;
        }
    }
    return Cp1252::decode(out).trimmed();
}
