#include "StrUtils.h"

#include <QLocale>

QString AddBackslash(const QString &path)
{
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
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
