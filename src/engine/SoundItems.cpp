/*
 * Builds the names and archive entries of a run's media. A dashed sound item such as "a001-a003"
 * expands into names with zero-padded three-digit numbers. Comma item lists are normalised and
 * matched case-insensitively. File extensions are swapped to form the entries for sounds, clips
 * and pictures.
 */
#include "SoundItems.h"

#include <QtDebug>

namespace {

// The last three characters of a range bound (fewer when the text is shorter), as a number.
bool rangeNumber(const QString &text, int *n)
{
    // Example: "abc012" gives "012", which is 12; "7" gives 7.
    const QString digits = text.right(3);
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    *n = digits.toInt();
    return true;
}

} // namespace

QStringList ExpandSoundItem(const QString &value, const QString &ver, bool *valid)
{
    if (valid)
        *valid = true;
    const qsizetype dash = value.indexOf(QLatin1Char('-'));
    // A value without a dash, or any value under ver "2", is returned unchanged as the only name.
    if (dash < 0 || ver == QLatin1String("2"))
        return {value};
    const QString before = value.left(dash);
    const QString after = value.mid(dash + 1);
    int first = 0;
    int last = 0;
    // Both bounds must end in digits; otherwise the list is empty and valid is set to false.
    if (!rangeNumber(before, &first) || !rangeNumber(after, &last)) {
        qWarning("Sound item range \"%s\" cannot be expanded; it is skipped", qUtf8Printable(value));
        if (valid)
            *valid = false;
        return {};
    }
    // The prefix comes from the first bound only: "word003-005" gives word003, word004 and
    // word005.
    const QString prefix = before.left(qMax<qsizetype>(0, before.size() - 3));
    QStringList names;
    // When first is greater than last, the list is empty while valid stays true.
    for (int n = first; n <= last; ++n)
        names << prefix + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    return names;
}

bool IsClipItem(const QString &item)
{
    return item.toUpper().contains(QLatin1String(".SWF"));
}

QString NormalizeItemList(const QString &text)
{
    QString list = text;
    // Only spaces are removed; wrapping the list in commas lets ItemListContains match whole
    // items, so ",a,b," contains ",b," but not ",ab,".
    list.remove(QLatin1Char(' '));
    return QLatin1Char(',') + list.toLower() + QLatin1Char(',');
}

bool ItemListContains(const QString &normalizedList, const QString &item)
{
    return normalizedList.contains(QLatin1Char(',') + item.toLower() + QLatin1Char(','));
}

QString ChangeFileExt(const QString &name, const QString &extension)
{
    // The backward scan stops at a path separator or a colon, so "a.b\\c" becomes "a.b\\c.ogg".
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        const QChar c = name[i];
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':'))
            break;
        if (c == QLatin1Char('.'))
            return name.left(i) + extension;
    }
    return name + extension;
}

QString SoundEntry(const QString &item, const QString &ver, const QString &langCode)
{
    // Example: item "hund", ver "1" and langCode "de" give "snd1de\\hund.ogg".
    return QStringLiteral("snd") + ver + langCode + QLatin1Char('\\') + ChangeFileExt(item, QStringLiteral(".ogg"));
}

QString ClipEntry(const QString &item, const QString &langCode)
{
    return QStringLiteral("snd2") + langCode + QLatin1Char('\\') + item;
}

QString PictureEntry(const QString &picture)
{
    // Any extension is dropped: "x.png" gives "img\\x.jpg".
    return QStringLiteral("img\\") + ChangeFileExt(picture, QString()) + QStringLiteral(".jpg");
}

QString AlternativePictureEntry(const QString &picture)
{
    // The suffix a goes before the new extension: "x.png" gives "img\\xa.jpg".
    return QStringLiteral("img\\") + ChangeFileExt(picture, QString()) + QStringLiteral("a.jpg");
}

QString ExtraPictureEntry(const QString &name)
{
    // The name is used as it stands, with no extension removed.
    return QStringLiteral("img\\") + name + QStringLiteral(".jpg");
}

QString ClickSoundEntry()
{
    return QStringLiteral("snd3de\\click.ogg");
}

QString BalloonSoundEntry()
{
    return QStringLiteral("snd3de\\plopp.ogg");
}
