#pragma once

#include <QString>

// Small text routines used all over the program.

inline QString IIF(bool flag, const QString &a, const QString &b)
{
    return flag ? a : b;
}
// The path ending in one separator; an empty path gives the separator alone. A trailing backslash
// (paths written on Windows) counts as a separator too.
QString AddBackslash(const QString &path);
// The text before / after the first occurrence of c; the whole text when c does not occur.
QString StrBefore(const QString &text, QChar c);
QString StrAfter(const QString &text, QChar c);
// Upper case by the user's locale.
QString UpperStr(const QString &text);
// Without the blanks and control characters (codes up to 32) at both ends.
QString TrimControl(const QString &text);
