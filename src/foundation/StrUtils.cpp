/*
 * Small string helpers; the separator and trimming rules are shown case by case below.
 */
#include "StrUtils.h"

#include <QLocale>

QString AddBackslash(const QString &path)
{
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    // The empty path has no separator at its end, so it becomes "/".
    return path + QLatin1Char('/');
}

QString StrBefore(const QString &text, QChar c)
{
    const qsizetype pos = text.indexOf(c);
    return pos < 0 ? text : text.left(pos);
}

QString StrAfter(const QString &text, QChar c)
{
    const qsizetype pos = text.indexOf(c);
    return pos < 0 ? text : text.mid(pos + 1);
}

QString UpperStr(const QString &text)
{
    return QLocale().toUpper(text);
}

QString TrimControl(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Space and all control codes below it are cut. A text made only of them becomes empty,
    // because first meets last.
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}
