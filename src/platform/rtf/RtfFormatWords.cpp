/*
 * Turns character, paragraph and table control words into the current group's state (m_cur.chars
 * and m_cur.para), and turns that state into Qt formats. charWord and tableWord report whether
 * they took the word; paraWord checks all of its tables and reports nothing. charFormat and
 * blockFormat look up the fonts and colors the destination code has gathered, so those tables must
 * be read before text is formatted. blockFormat calls tabStops, which moves stops that are
 * measured from the margin in twips to pixel offsets from where the first line begins, then lays
 * the default stops.
 */
#include "RtfParser.h"

#include <algorithm>

namespace RtfReading {

namespace {

// The largest letters a word processor sets (Word's 1638 pt): larger ones only make pages of single letters.
constexpr int kMostHalfPoints = 3276;

} // namespace

// Returns true only if the word is a character word; the caller can then try others.
bool Parser::charWord(QByteArrayView w, bool hasParam, int param)
{
    static constexpr struct
    {
        const char *word;
        bool CharState::*flag;
    } toggles[] = {
        {"b", &CharState::bold},
        {"i", &CharState::italic},
        {"ul", &CharState::underline},
        {"strike", &CharState::strike},
    };
    CharState &c = m_cur.chars;
    for (const auto &t : toggles) {
        if (w == t.word) {
            // \b or \b1 switches bold on, \b0 switches it off; any nonzero parameter counts as on.
            c.*t.flag = !hasParam || param != 0;
            return true;
        }
    }
    // \plain returns every character property to its default, the font included.
    if (w == "plain")
        c = CharState();
    else if (w == "f")
        c.font = param;
    else if (w == "fs")
        c.halfPoints = param > 0 ? std::min(param, kMostHalfPoints) : c.halfPoints;
    else if (w == "ulnone")
        c.underline = false;
    else if (w == "cf")
        c.foreground = param;
    else if (w == "cb" || w == "highlight" || w == "chcbpat")
        c.background = param;
    else if (w == "super")
        c.vertical = QTextCharFormat::AlignSuperScript;
    else if (w == "sub")
        c.vertical = QTextCharFormat::AlignSubScript;
    else if (w == "nosupersub")
        c.vertical = QTextCharFormat::AlignNormal;
    else if (w == "kerning")
        c.kerning = std::max(0, param);
    else
        return false;
    return true;
}

// The word is checked against every table with no early return. Tab type and leader words only set
// pending values, which the next \tx takes up and clears.
void Parser::paraWord(QByteArrayView w, bool hasParam, int param)
{
    static constexpr struct
    {
        const char *word;
        int ParaState::*length;
    } lengths[] = {
        {"li", &ParaState::leftIndent},  {"ri", &ParaState::rightIndent}, {"fi", &ParaState::firstIndent},
        {"sb", &ParaState::spaceBefore}, {"sa", &ParaState::spaceAfter},  {"sl", &ParaState::lineSpacing},
    };
    static constexpr struct
    {
        const char *word;
        Qt::AlignmentFlag align;
    } alignments[] = {
        {"ql", Qt::AlignLeft}, {"qc", Qt::AlignHCenter}, {"qr", Qt::AlignRight}, {"qj", Qt::AlignJustify}};
    static constexpr struct
    {
        const char *word;
        QTextOption::TabType type;
    } tabKinds[] = {
        {"tqr", QTextOption::RightTab}, {"tqc", QTextOption::CenterTab}, {"tqdec", QTextOption::DelimiterTab}};

    // Each length is stored in twips as given; blockFormat converts it.
    ParaState &p = m_cur.para;
    for (const auto &l : lengths)
        if (w == l.word)
            p.*l.length = param;
    for (const auto &a : alignments)
        if (w == a.word)
            p.align = a.align;
    for (const auto &t : tabKinds)
        if (w == t.word)
            p.nextTabType = t.type;
    // LibreOffice fills a line's leaders with underscores.
    static constexpr struct
    {
        const char *word;
        char16_t leader;
    } leaders[] = {{"tldot", u'.'}, {"tlmdot", 0x00B7}, {"tlhyph", u'-'},
                   {"tlul", u'_'},  {"tlth", u'_'},     {"tleq", u'='}};
    for (const auto &l : leaders)
        if (w == l.word)
            p.nextLeader = QChar(l.leader);
    // \pard drops all paragraph state, pending tab settings included.
    if (w == "pard") {
        p = ParaState();
    } else if (w == "slmult") {
        p.lineMultiple = param != 0;
    } else if (w == "pagebb") {
        p.pageBreakBefore = !hasParam || param != 0;
    } else if (w == "keepn") {
        p.keepWithNext = !hasParam || param != 0;
    } else if (w == "widctlpar" || w == "nowidctlpar") {
        // 1 or 0 here; blockFormat treats a negative value as following the document's setting.
        p.widowControl = w == "widctlpar" ? 1 : 0;
    } else if (w == "contextualspace") {
        p.contextualSpacing = !hasParam || param != 0;
    } else if (w == "s") {
        p.style = param;
    } else if (w == "ls") {
        p.list = param;
    } else if (w == "ilvl") {
        p.listLevel = param;
    } else if (w == "tx") {
        // A decimal stop aligns on ','.
        const bool decimal = p.nextTabType == QTextOption::DelimiterTab;
        p.tabs.append(QTextOption::Tab(param, p.nextTabType, decimal ? QLatin1Char(',') : QChar()));
        // Leaders are keyed by the stop's position in twips; at most 64 are kept.
        if (!p.nextLeader.isNull() && p.leaders.size() < 64)
            p.leaders.insert(param, p.nextLeader);
        // Reset so that the next \tx is a plain left stop unless new words come before it.
        p.nextTabType = QTextOption::LeftTab;
        p.nextLeader = QChar();
    }
}

bool Parser::tableWord(QByteArrayView w, int param)
{
    ParaState &p = m_cur.para;
    if (w == "intbl") {
        // \intbl ensures a depth of at least 1 without lowering a deeper \itap.
        p.tableDepth = std::max(p.tableDepth, 1);
        return true;
    }
    if (w == "itap") {
        // The nesting depth is clamped to 0–100.
        p.tableDepth = std::clamp(param, 0, 100);
        return true;
    }
    // Other words go to the row being defined, with the color table for its border and shading
    // colors.
    return m_table.word(w, param, m_colors);
}

QTextCharFormat Parser::charFormat(const CharState &s) const
{
    QTextCharFormat f;
    // A negative font number, or one that is not in the table, falls back to the default font's
    // family; if that is empty too, no family is set.
    const QString family = m_fonts.value(s.font < 0 ? m_defaultFont : s.font, m_fonts.value(m_defaultFont));
    if (!family.isEmpty())
        f.setFontFamilies({family});
    // Half-points become points: \fs24 is 12 pt.
    f.setFontPointSize(s.halfPoints / 2.0);
    f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.italic);
    f.setFontUnderline(s.underline);
    f.setFontStrikeOut(s.strike);
    f.setVerticalAlignment(s.vertical);
    // Writers that turn kerning off (LibreOffice writes \kerning0 into every run) get text as wide as in the
    // word processor; Qt kerns by default.
    if (s.kerning == 0 || (s.kerning > 0 && s.halfPoints < s.kerning))
        f.setFontKerning(false);
    // Index 0 (the automatic color) is never applied; an index past the table's end yields an
    // invalid color and is skipped too.
    const QColor fg = m_colors.value(s.foreground);
    if (s.foreground > 0 && fg.isValid())
        f.setForeground(fg);
    const QColor bg = m_colors.value(s.background);
    if (s.background > 0 && bg.isValid())
        f.setBackground(bg);
    return f;
}

// Lengths go from twips to document pixels.
QTextBlockFormat Parser::blockFormat(const ParaState &p) const
{
    QTextBlockFormat f;
    f.setAlignment(p.align);
    f.setLeftMargin(pixels(p.leftIndent));
    f.setRightMargin(pixels(p.rightIndent));
    f.setTextIndent(pixels(p.firstIndent));
    f.setTopMargin(pixels(p.spaceBefore));
    f.setBottomMargin(pixels(p.spaceAfter));
    // Single spacing, a multiple of the line (in 240ths, taken in whole percent as LibreOffice takes it: Word's
    // 1.08 lines, \sl259, are 107 %), at least or exactly a height.
    const int height = std::clamp(std::abs(p.lineSpacing), 0, 10 * kTwipsPerInch);
    // Proportional spacing: \sl480\slmult1 gives 200 %, \sl259 gives 107 % by integer division,
    // and very small values give at least 1 %. A negative \sl is an exact height; a positive one
    // without \slmult is a minimum.
    if (p.lineSpacing != 0 && p.lineMultiple && p.lineSpacing > 0)
        f.setLineHeight(std::max(1, 100 * height / 240), QTextBlockFormat::ProportionalHeight);
    else if (p.lineSpacing < 0)
        f.setLineHeight(pixels(height), QTextBlockFormat::FixedHeight);
    else if (p.lineSpacing > 0)
        f.setLineHeight(pixels(height), QTextBlockFormat::MinimumHeight);
    QString leaders;
    f.setTabPositions(tabStops(p, &leaders));
    // The leaders property is set only when some stop has a leader other than a space.
    if (!leaders.trimmed().isEmpty())
        f.setProperty(RtfReader::kTabLeaders, leaders);
    // A page break asked for by the parser or by the paragraph itself.
    if (m_pageBreakBefore || p.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (p.keepWithNext)
        f.setProperty(RtfReader::kKeepWithNext, true);
    if (p.widowControl > 0 || (p.widowControl < 0 && m_widowControl))
        f.setProperty(RtfReader::kWidowControl, true);
    if (p.contextualSpacing)
        f.setProperty(RtfReader::kContextualSpacing, true);
    // The style number is always stored, even when no \s was given.
    f.setProperty(RtfReader::kStyle, p.style);
    return f;
}

// The leader string gets one character per returned stop, in the same order.
QList<QTextOption::Tab> Parser::tabStops(const ParaState &p, QString *leaders) const
{
    // Word and LibreOffice measure every stop from the margin (of the page or the cell), Qt from where the
    // line begins. The stops are those of the first line: the paragraph's indent and its first-line indent
    // from the margin. A hanging indent is a stop of its own; the default stops go on from the last stop,
    // on the grid of the margin, and are listed, since Qt would lay its own from the line's beginning.
    const int origin = p.leftIndent + p.firstIndent;
    QList<QTextOption::Tab> stops;
    for (const QTextOption::Tab &t : p.tabs)
        stops.append(t);
    if (p.firstIndent < 0)
        stops.append(QTextOption::Tab(p.leftIndent, QTextOption::LeftTab));
    std::sort(stops.begin(), stops.end(), [](const auto &a, const auto &b) { return a.position < b.position; });
    QList<QTextOption::Tab> tabs;
    int last = origin;
    for (const QTextOption::Tab &t : std::as_const(stops)) {
        // Stops at or before the line's start are dropped. So is a stop that falls on the same
        // pixel offset as the one before it.
        if (t.position <= origin || (!tabs.isEmpty() && pixels(int(t.position) - origin) == tabs.last().position))
            continue;
        tabs.append(QTextOption::Tab(pixels(int(t.position) - origin), t.type, t.delimiter));
        *leaders += p.leaders.value(int(t.position), QLatin1Char(' '));
        last = std::max(last, int(t.position));
    }
    // Kept at 1 or more, so that the division below never divides by zero.
    const int step = std::max(m_defaultTab, 1);
    // Default stops continue on the margin's grid after the last stop. Example: a step of 720 with
    // the last stop at 1000 starts at 1440. The 64-bit product keeps a large step from
    // overflowing.
    for (int k = last / step + 1, n = 0; k * qint64(step) - origin <= kTabReach && n < kMaxDefaultTabs; ++k, ++n)
        tabs.append(QTextOption::Tab(pixels(k * step - origin), QTextOption::LeftTab));
    *leaders = leaders->leftJustified(tabs.size(), QLatin1Char(' '));
    return tabs;
}

} // namespace RtfReading
