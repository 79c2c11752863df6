/*
 * Keeps the list table of an RTF document and numbers its list paragraphs. Calls must come in
 * reading order: tableWord and levelText build each list's levels in m_reading, and \listid files
 * them. overrideWord maps each \ls to a list id. next then counts paragraphs per list id, so all
 * overrides of one list share counters, and builds the number from the level's text.
 */
#include "RtfLists.h"

#include <algorithm>

namespace {

// Subtracts greedily, e.g. 14 gives "x" then "iv". It stops at 40 characters; zero or negative
// gives an empty string.
QString roman(int n)
{
    static const std::pair<int, const char *> digits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                          {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                          {5, "v"},    {4, "iv"},   {1, "i"}};
    QString s;
    for (const auto &[value, text] : digits)
        for (; n >= value && s.size() < 40; n -= value)
            s += QLatin1String(text);
    return s;
}

// Bijective base 26: 28 gives 27 % 26 = 'b', then n = 1 gives 'a', so "ab"; 26 gives "z". At most
// 10 letters.
QString letters(int n)
{
    QString s;
    for (; n > 0 && s.size() < 10; n = (n - 1) / 26)
        s.prepend(QChar(u'a' + (n - 1) % 26));
    return s;
}

// Codes follow Level::format; any other code falls back to decimal.
QString formatted(int n, int format)
{
    switch (format) {
    case 1:
        return roman(n).toUpper();
    case 2:
        return roman(n);
    case 3:
        return letters(n).toUpper();
    case 4:
        return letters(n);
    default:
        return QString::number(n);
    }
}

// Word's bullets are characters of the Symbol and Wingdings fonts; LibreOffice shows them as these.
QChar bullet(QChar c)
{
    switch (c.unicode()) {
    case 0xF0B7:
        return QChar(0x2022);
    case 0xF0A7:
        return QChar(0x25AA);
    case 0xF0D8:
        return QChar(0x27A2);
    default:
        return c.unicode() >= 0xF000 && c.unicode() <= 0xF0FF ? QChar(0x2022) : c;
    }
}

} // namespace

// Words before any \listlevel are dropped. A repeated \listid replaces the earlier list.
void RtfLists::tableWord(QByteArrayView w, int param)
{
    if (w == "list") {
        m_reading.clear();
        return;
    }
    if (w == "listlevel") {
        if (m_reading.size() < kLevels)
            m_reading.append(Level());
        return;
    }
    if (w == "listid") {
        if (m_lists.size() < kMaxLists)
            m_lists.insert(param, m_reading);
        return;
    }
    if (m_reading.isEmpty())
        return;
    Level &level = m_reading.last();
    if (w == "levelnfc" || w == "levelnfcn")
        level.format = param;
    else if (w == "levelstartat")
        level.startAt = std::clamp(param, 0, 100000);
    else if (w == "levelfollow")
        level.follow = param;
    else if (w == "f")
        level.font = param;
}

void RtfLists::levelText(const QString &text)
{
    if (!m_reading.isEmpty() && m_reading.last().text.size() < 64)
        m_reading.last().text += text;
}

// Each \ls takes the last \listid read, or 0 before any.
void RtfLists::overrideWord(QByteArrayView w, int param)
{
    if (w == "listid")
        m_overrideList = param;
    else if (w == "ls" && m_overrides.size() < kMaxLists)
        m_overrides.insert(param, m_overrideList);
}

std::optional<RtfLists::Number> RtfLists::next(int ls, int level)
{
    const auto list = m_lists.constFind(m_overrides.value(ls, -1));
    if (list == m_lists.cend() || level < 0 || level >= list->size())
        return std::nullopt;
    QList<int> &counts = m_counts[list.key()];
    counts.resize(kLevels, 0);
    const Level &own = list->at(level);
    // The first paragraph at a level takes startAt, later ones add one. Deeper levels reset, so
    // levels 0,1,1,0,1 count 1, 1.1, 1.2, 2, 2.1.
    counts[level] = counts[level] == 0 ? own.startAt : counts[level] + 1;
    for (int deeper = level + 1; deeper < kLevels; ++deeper)
        counts[deeper] = 0;
    Number number;
    number.font = own.font;
    // The first character is the text's length.
    const QString text = own.text.mid(1, own.text.isEmpty() ? 0 : own.text.at(0).unicode());
    for (const QChar c : text) {
        // Bullet levels print codes below 9 literally; placeholders for absent levels or levels of
        // format 255 print nothing.
        if (c.unicode() < kLevels && own.format != 23) {
            const int n = c.unicode();
            if (n < list->size() && list->at(n).format != 255)
                number.text += formatted(std::max(counts[n], list->at(n).startAt), list->at(n).format);
        } else if (own.format != 255) {
            number.text += bullet(c);
        }
    }
    number.text += own.follow == 0 ? QStringLiteral("\t") : own.follow == 1 ? QStringLiteral(" ") : QString();
    return number;
}
