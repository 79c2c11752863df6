#include "RtfReader.h"

#include "AppException.h"
#include "Cp1252.h"
#include "RtfDocumentBuilder.h"
#include "RtfPicture.h"
#include "RtfTableProperties.h"

#include <QColor>
#include <QGuiApplication>
#include <QMap>
#include <QScreen>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <algorithm>
#include <array>

namespace {

constexpr int kTwipsPerInch = 1440;
// Groups open at once at most; real documents stay far below.
constexpr int kMaxDepth = 400;
constexpr int kDefaultTab = 720;
// How far default tab stops are listed: wider than any paper.
constexpr int kTabReach = 22 * kTwipsPerInch;
constexpr int kMaxDefaultTabs = 48;

struct CharState
{
    int font = -1; // -1: the default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int foreground = 0; // colour table index, 0 = automatic
    int background = 0;
    QTextCharFormat::VerticalAlignment vertical = QTextCharFormat::AlignNormal;
    int kerning = -1; // \kerning: pairs are kerned from this size (half-points) on, 0 never; -1 unset (kerned)

    bool operator==(const CharState &) const = default;
};

struct ParaState
{
    Qt::Alignment align = Qt::AlignLeft;
    int leftIndent = 0; // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineSpacing = 0; // \sl: 0 single, > 0 at least, < 0 exactly (twips), or with lineMultiple 240ths of a line
    bool lineMultiple = false;
    bool pageBreakBefore = false; // \pagebb: Word's page break, as LibreOffice writes it
    QList<QTextOption::Tab> tabs;
    QTextOption::TabType nextTabType = QTextOption::LeftTab; // kind of the next \tx
    int tableDepth = 0;                                      // 1: in a table, 2 and more: nested
};

enum class Destination
{
    Text,
    FontTable,
    ColorTable,
    Skip,
    Picture,
    Shape,     // a drawing object: only its picture counts
    ShapeName, // the name of a drawing object's property
};

struct GroupState
{
    CharState chars;
    ParaState para;
    Destination destination = Destination::Text;
    int unicodeSkip = 1;  // \ucN: fallback characters after each \uN
    bool starred = false; // after \*: the next control word names a destination we may not know
};

struct Run
{
    CharState state;
    QString text;
    QTextImageFormat picture; // a picture in place of text when it has a name
};

bool isSkippedDestination(QByteArrayView word)
{
    static constexpr const char *words[] = {
        "stylesheet",
        "info",
        "listtable",
        "listoverridetable",
        "revtbl",
        "rsidtbl",
        "generator",
        "object",
        "fldinst",
        "filetbl",
        "xmlnstbl",
        "themedata",
        "colorschememapping",
        "latentstyles",
        "datastore",
        "falt",
        "nonshppict",
        "shprslt",
        "shptxt",
        "sv",
        "nesttableprops",
        "pgdsctbl",
        "pn",
        "bkmkstart",
        "bkmkend",
        "xe",
        "tc",
        "atnid",
        "annotation",
    };
    for (const char *w : words)
        if (word == w)
            return true;
    return false;
}

bool isHeaderOrFooter(QByteArrayView word)
{
    static constexpr const char *words[] = {
        "header",  "headerl", "headerr", "headerf",     "footer",
        "footerl", "footerr", "footerf", "headerfirst", "footerfirst",
    };
    for (const char *w : words)
        if (word == w)
            return true;
    return false;
}

class Parser
{
public:
    Parser(const QByteArray &rtf, QTextDocument &document)
        : m_in(rtf), m_doc(document), m_builder(document, RtfReader::documentDpi(), m_table.row())
    {
    }

    void run();
    const RtfReader::Result &result() const { return m_result; }

private:
    void controlWord(QByteArrayView word, bool hasParam, int param);
    // The groups of control words of the body text; false when the word is none of the group's.
    bool textWord(QByteArrayView word, bool hasParam, int param);
    bool charWord(QByteArrayView word, bool hasParam, int param);
    void paraWord(QByteArrayView word, bool hasParam, int param);
    bool tableWord(QByteArrayView word, int param);
    // The destination a group takes for the word that opens it; false when the word opens none.
    bool destinationWord(QByteArrayView word);
    void endPicture();
    void controlSymbol(char c);
    void text(const QString &s);
    void textByte(uchar byte);
    void endParagraph();
    void endParagraph(bool inCell);
    void endCell(bool nested);
    void endGroup();
    QTextCharFormat charFormat(const CharState &state) const;
    QTextBlockFormat blockFormat(const ParaState &state) const;
    QList<QTextOption::Tab> tabStops(const ParaState &state) const;
    qreal pixels(int twips) const { return qreal(twips) * RtfReader::documentDpi() / kTwipsPerInch; }

    const QByteArray &m_in;
    qsizetype m_pos = 0;
    QTextDocument &m_doc;
    // Before the builder, which keeps a reference to the row being defined.
    RtfTableProperties m_table;
    RtfDocumentBuilder m_builder;
    RtfReader::Result m_result;

    QList<GroupState> m_stack;
    GroupState m_cur;
    int m_pendingSkip = 0; // fallback characters of a \uN still to skip
    bool m_done = false;   // the document's group has closed

    QMap<int, QString> m_fonts;
    int m_tableFont = 0; // font whose name the font table is reading
    QString m_fontName;
    int m_defaultFont = 0;
    QList<QColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorGiven = false;

    int m_defaultTab = kDefaultTab;

    QList<Run> m_runs; // the paragraph being read
    bool m_pageBreakBefore = false;

    RtfPicture m_picture;
    int m_pictures = 0;
    QString m_shapeProperty; // the name of the drawing object's property whose value comes next
    int m_shapeLeft = 0, m_shapeRight = 0, m_shapeTop = 0, m_shapeBottom = 0;
};

void Parser::run()
{
    m_doc.clear();
    // RTF's default tab stops lie every half inch; writers that keep that default leave out \deftab.
    QTextOption option = m_doc.defaultTextOption();
    option.setTabStopDistance(pixels(kDefaultTab));
    m_doc.setDefaultTextOption(option);
    const qsizetype n = m_in.size();
    while (m_pos < n && !m_done) {
        const char c = m_in[m_pos++];
        if (m_cur.destination == Destination::Picture && c != '{' && c != '}' && c != '\\') {
            m_picture.addHex(c);
        } else if (c == '{') {
            if (m_stack.size() >= kMaxDepth)
                throw AppException(QStringLiteral("Die Vorlage ist zu tief verschachtelt und lässt sich nicht lesen."));
            m_stack.append(m_cur);
            m_cur.starred = false;
        } else if (c == '}') {
            endGroup();
        } else if (c == '\\') {
            if (m_pos >= n)
                break;
            const char next = m_in[m_pos];
            if (QChar::isLetter(uchar(next))) {
                const qsizetype start = m_pos;
                while (m_pos < n && QChar::isLetter(uchar(m_in[m_pos])) && m_pos - start < 32)
                    ++m_pos;
                const QByteArrayView word(m_in.constData() + start, m_pos - start);
                bool hasParam = false;
                qint64 param = 0;
                bool negative = false;
                if (m_pos < n && m_in[m_pos] == '-' && m_pos + 1 < n && QChar::isDigit(uchar(m_in[m_pos + 1]))) {
                    negative = true;
                    ++m_pos;
                }
                while (m_pos < n && QChar::isDigit(uchar(m_in[m_pos]))) {
                    hasParam = true;
                    if (param < 100000000)
                        param = param * 10 + (m_in[m_pos] - '0');
                    ++m_pos;
                }
                if (m_pos < n && m_in[m_pos] == ' ')
                    ++m_pos; // the blank only ends the control word
                controlWord(word, hasParam, int(negative ? -param : param));
            } else {
                ++m_pos;
                controlSymbol(next);
            }
        } else if (c == '\r' || c == '\n') {
            // Line ends of the file carry no meaning.
        } else if (c == '\t') {
            controlWord("tab", false, 0);
        } else {
            textByte(uchar(c));
        }
    }
    if (!m_runs.isEmpty())
        endParagraph();
    m_builder.finish();
}

void Parser::endGroup()
{
    if (m_cur.destination == Destination::FontTable && !m_fontName.trimmed().isEmpty()) {
        // An entry closed without its ";".
        m_fonts.insert(m_tableFont, m_fontName.trimmed());
        m_fontName.clear();
    }
    if (m_stack.size() == 1) {
        // The end of the document: its last paragraph has the formats in effect here, and anything
        // after it is no part of the document.
        if (!m_runs.isEmpty())
            endParagraph();
        m_done = true;
        return;
    }
    if (m_stack.isEmpty())
        return;
    const Destination closed = m_cur.destination;
    m_cur = m_stack.takeLast();
    m_pendingSkip = 0;
    if (closed == Destination::Picture && m_cur.destination != Destination::Picture)
        endPicture();
}

void Parser::endPicture()
{
    // Only pictures of the text and a drawing object's own picture show; fills and the like do not.
    const bool wanted = m_cur.destination == Destination::Text ||
                        (m_cur.destination == Destination::Shape && m_shapeProperty == QLatin1String("pib"));
    if (wanted) {
        if (m_cur.destination == Destination::Shape && m_picture.goalWidth <= 0 && m_picture.goalHeight <= 0) {
            m_picture.goalWidth = std::clamp(m_shapeRight - m_shapeLeft, 0, 22 * kTwipsPerInch);
            m_picture.goalHeight = std::clamp(m_shapeBottom - m_shapeTop, 0, 22 * kTwipsPerInch);
        }
        bool shown = false;
        const QTextImageFormat format = m_picture.place(m_doc, RtfReader::documentDpi(), ++m_pictures, shown);
        if (!shown)
            ++m_result.unshownPictures;
        m_runs.append({m_cur.chars, QString(), format});
    }
    m_picture = RtfPicture();
}

void Parser::controlSymbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
    case '}':
        textByte(uchar(c));
        break;
    case '\'': {
        bool ok = false;
        const int code = m_in.mid(m_pos, 2).toInt(&ok, 16);
        if (!ok)
            return;
        m_pos += 2;
        textByte(uchar(code));
        break;
    }
    case '*':
        if (m_cur.destination != Destination::Skip)
            m_cur.starred = true;
        break;
    case '~':
        text(QString(QChar(0x00A0)));
        break;
    case '-':
        text(QString(QChar(0x00AD)));
        break;
    case '_':
        text(QString(QChar(0x2011)));
        break;
    case '\r':
    case '\n':
        controlWord("par", false, 0);
        break;
    default:
        break;
    }
}

void Parser::controlWord(QByteArrayView w, bool hasParam, int param)
{
    GroupState &g = m_cur;
    // A control word inside the fallback of \uN counts as one fallback character.
    if (m_pendingSkip > 0 && g.destination == Destination::Text) {
        --m_pendingSkip;
        return;
    }
    if (w == "bin") {
        const qsizetype length = std::min<qsizetype>(std::max(0, param), m_in.size() - m_pos);
        if (g.destination == Destination::Picture)
            m_picture.addBinary(QByteArrayView(m_in.constData() + m_pos, length));
        m_pos += length;
        return;
    }
    const bool starred = g.starred;
    g.starred = false;
    if (g.destination == Destination::Skip)
        return;
    if (destinationWord(w))
        return;
    if (starred) {
        // An optional destination we do not know: its text is no part of the document.
        g.destination = Destination::Skip;
        return;
    }

    switch (g.destination) {
    case Destination::FontTable:
        if (w == "f") {
            m_tableFont = param;
            m_fontName.clear();
        }
        return;
    case Destination::ColorTable:
        if (w == "red" || w == "green" || w == "blue") {
            (w == "red" ? m_red : w == "green" ? m_green : m_blue) = std::clamp(param, 0, 255);
            m_colorGiven = true;
        }
        return;
    case Destination::Picture:
        if (w == "pngblip")
            m_picture.kind = RtfPicture::Kind::Png;
        else if (w == "jpegblip")
            m_picture.kind = RtfPicture::Kind::Jpeg;
        else if (w == "emfblip" || w == "wmetafile" || w == "macpict" || w == "pmmetafile" || w == "dibitmap" ||
                 w == "wbitmap")
            m_picture.kind = RtfPicture::Kind::Other;
        else if (w == "picw")
            m_picture.picw = param;
        else if (w == "pich")
            m_picture.pich = param;
        else if (w == "picwgoal")
            m_picture.goalWidth = param;
        else if (w == "pichgoal")
            m_picture.goalHeight = param;
        else if (w == "picscalex")
            m_picture.scaleX = param;
        else if (w == "picscaley")
            m_picture.scaleY = param;
        return;
    case Destination::Shape:
        // The frame of a drawing object, in twips: the size of its picture.
        if (w == "shpleft" || w == "shpright" || w == "shptop" || w == "shpbottom")
            (w == "shpleft"    ? m_shapeLeft
             : w == "shpright" ? m_shapeRight
             : w == "shptop"   ? m_shapeTop
                               : m_shapeBottom) = param;
        return;
    case Destination::ShapeName:
    case Destination::Skip:
        return;
    case Destination::Text:
        break;
    }
    if (!textWord(w, hasParam, param) && !charWord(w, hasParam, param) && !tableWord(w, param))
        paraWord(w, hasParam, param);
    // Every other control word (page setup, document and section settings, ...) has no effect on the
    // document's content.
}

bool Parser::destinationWord(QByteArrayView w)
{
    GroupState &g = m_cur;
    if (w == "fonttbl") {
        g.destination = Destination::FontTable;
    } else if (w == "colortbl") {
        g.destination = Destination::ColorTable;
        m_colors.clear();
        m_colorGiven = false;
    } else if (w == "pict") {
        // A picture of the text, or the picture of a drawing object.
        if (g.destination != Destination::Text && g.destination != Destination::Shape)
            return false;
        g.destination = Destination::Picture;
        m_picture = RtfPicture();
    } else if (w == "shppict") {
        // Word's picture for readers that know pictures; \nonshppict holds a metafile for the others.
        if (g.destination != Destination::Text)
            g.destination = Destination::Skip;
    } else if (w == "shp" || w == "shpinst") {
        if (g.destination == Destination::Text || g.destination == Destination::Shape) {
            g.destination = Destination::Shape;
            if (w == "shp") {
                m_shapeProperty.clear();
                m_shapeLeft = m_shapeRight = m_shapeTop = m_shapeBottom = 0;
            }
        }
    } else if (w == "sn") {
        if (g.destination == Destination::Shape) {
            g.destination = Destination::ShapeName;
            m_shapeProperty.clear();
        } else {
            g.destination = Destination::Skip;
        }
    } else if (w == "sv" && g.destination == Destination::Shape) {
        // The value of a drawing object's property: only a picture in it counts.
    } else if (isHeaderOrFooter(w)) {
        m_result.headersFooters = true;
        g.destination = Destination::Skip;
    } else if (w == "footnote") {
        m_result.footnotes = true;
        g.destination = Destination::Skip;
    } else if (isSkippedDestination(w)) {
        g.destination = Destination::Skip;
    } else {
        return false;
    }
    return true;
}

bool Parser::textWord(QByteArrayView w, bool hasParam, int param)
{
    static constexpr struct
    {
        const char *word;
        char16_t c;
    } characters[] = {
        {"tab", u'\t'},     {"line", 0x2028},   {"emdash", 0x2014},    {"endash", 0x2013},    {"bullet", 0x2022},
        {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
    };
    for (const auto &c : characters) {
        if (w == c.word) {
            text(QString(QChar(c.c)));
            return true;
        }
    }
    if (w == "u" && hasParam) {
        text(QString(QChar(char16_t(param < 0 ? param + 65536 : param))));
        m_pendingSkip = m_cur.unicodeSkip;
    } else if (w == "uc") {
        m_cur.unicodeSkip = std::max(0, param);
    } else if (w == "par") {
        endParagraph();
    } else if (w == "cell") {
        endCell(false);
    } else if (w == "nestcell") {
        endCell(true);
    } else if (w == "row") {
        // Text between the last cell and the row's end belongs to no cell of the definition.
        if (!m_runs.isEmpty())
            endCell(false);
        m_builder.endRow(m_table.row());
    } else if (w == "nestrow") {
        // A nested table stays readable as one line per row in its cell, its cells parted by tabs.
        endParagraph();
    } else if (w == "page") {
        if (!m_runs.isEmpty())
            endParagraph();
        m_pageBreakBefore = true;
    } else if (w == "deff") {
        m_defaultFont = param;
    } else if (w == "deftab") {
        if (param > 0) {
            m_defaultTab = param;
            QTextOption option = m_doc.defaultTextOption();
            option.setTabStopDistance(pixels(param));
            m_doc.setDefaultTextOption(option);
        }
    } else if (w == "htmautsp") {
        QTextFrameFormat root = m_doc.rootFrame()->frameFormat();
        root.setProperty(RtfReader::kCollapsedSpacing, true);
        m_doc.rootFrame()->setFrameFormat(root);
    } else {
        return false;
    }
    return true;
}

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
            c.*t.flag = !hasParam || param != 0;
            return true;
        }
    }
    if (w == "plain")
        c = CharState();
    else if (w == "f")
        c.font = param;
    else if (w == "fs")
        c.halfPoints = param > 0 ? param : c.halfPoints;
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
    if (w == "pard") {
        p = ParaState();
    } else if (w == "slmult") {
        p.lineMultiple = param != 0;
    } else if (w == "pagebb") {
        p.pageBreakBefore = !hasParam || param != 0;
    } else if (w == "tx") {
        const bool decimal = p.nextTabType == QTextOption::DelimiterTab;
        p.tabs.append(QTextOption::Tab(param, p.nextTabType, decimal ? QLatin1Char(',') : QChar()));
        p.nextTabType = QTextOption::LeftTab;
    }
}

bool Parser::tableWord(QByteArrayView w, int param)
{
    ParaState &p = m_cur.para;
    if (w == "intbl") {
        p.tableDepth = std::max(p.tableDepth, 1);
        return true;
    }
    if (w == "itap") {
        p.tableDepth = std::clamp(param, 0, 100);
        return true;
    }
    return m_table.word(w, param, m_colors);
}

void Parser::textByte(uchar byte)
{
    static const QString table = [] {
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        return Cp1252::decode(all);
    }();
    text(QString(table[byte]));
}

void Parser::text(const QString &s)
{
    switch (m_cur.destination) {
    case Destination::Skip:
        return;
    case Destination::FontTable:
        for (const QChar c : s) {
            if (c == QLatin1Char(';')) {
                m_fonts.insert(m_tableFont, m_fontName.trimmed());
                m_fontName.clear();
            } else {
                m_fontName += c;
            }
        }
        return;
    case Destination::ColorTable:
        for (const QChar c : s) {
            if (c != QLatin1Char(';'))
                continue;
            m_colors.append(m_colorGiven ? QColor(m_red, m_green, m_blue) : QColor());
            m_red = m_green = m_blue = 0;
            m_colorGiven = false;
        }
        return;
    case Destination::ShapeName:
        m_shapeProperty += s;
        return;
    case Destination::Picture:
    case Destination::Shape:
        return;
    case Destination::Text:
        break;
    }
    if (m_pendingSkip > 0) {
        --m_pendingSkip;
        return;
    }
    if (!m_runs.isEmpty() && m_runs.last().state == m_cur.chars && m_runs.last().picture.name().isEmpty())
        m_runs.last().text += s;
    else
        m_runs.append({m_cur.chars, s, {}});
}

QTextCharFormat Parser::charFormat(const CharState &s) const
{
    QTextCharFormat f;
    const QString family = m_fonts.value(s.font < 0 ? m_defaultFont : s.font, m_fonts.value(m_defaultFont));
    if (!family.isEmpty())
        f.setFontFamilies({family});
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
    const QColor fg = m_colors.value(s.foreground);
    if (s.foreground > 0 && fg.isValid())
        f.setForeground(fg);
    const QColor bg = m_colors.value(s.background);
    if (s.background > 0 && bg.isValid())
        f.setBackground(bg);
    return f;
}

QTextBlockFormat Parser::blockFormat(const ParaState &p) const
{
    QTextBlockFormat f;
    f.setAlignment(p.align);
    f.setLeftMargin(pixels(p.leftIndent));
    f.setRightMargin(pixels(p.rightIndent));
    f.setTextIndent(pixels(p.firstIndent));
    f.setTopMargin(pixels(p.spaceBefore));
    f.setBottomMargin(pixels(p.spaceAfter));
    // Single spacing, a multiple of the line (in 240ths), at least or exactly a height.
    const int height = std::clamp(std::abs(p.lineSpacing), 0, 10 * kTwipsPerInch);
    if (p.lineSpacing != 0 && p.lineMultiple && p.lineSpacing > 0)
        f.setLineHeight(100.0 * height / 240, QTextBlockFormat::ProportionalHeight);
    else if (p.lineSpacing < 0)
        f.setLineHeight(pixels(height), QTextBlockFormat::FixedHeight);
    else if (p.lineSpacing > 0)
        f.setLineHeight(pixels(height), QTextBlockFormat::MinimumHeight);
    f.setTabPositions(tabStops(p));
    if (m_pageBreakBefore || p.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return f;
}

QList<QTextOption::Tab> Parser::tabStops(const ParaState &p) const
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
        if (t.position <= origin || (!tabs.isEmpty() && pixels(int(t.position) - origin) == tabs.last().position))
            continue;
        tabs.append(QTextOption::Tab(pixels(int(t.position) - origin), t.type, t.delimiter));
        last = std::max(last, int(t.position));
    }
    const int step = std::max(m_defaultTab, 1);
    for (int k = last / step + 1, n = 0; k * qint64(step) - origin <= kTabReach && n < kMaxDefaultTabs; ++k, ++n)
        tabs.append(QTextOption::Tab(pixels(k * step - origin), QTextOption::LeftTab));
    return tabs;
}

void Parser::endParagraph()
{
    endParagraph(false);
}

void Parser::endParagraph(bool inCell)
{
    // The tab after the last cell of a nested row ends nothing.
    if (m_cur.para.tableDepth > 1 && !m_runs.isEmpty() && m_runs.last().text.endsWith(QLatin1Char('\t')))
        m_runs.last().text.chop(1);
    RtfParagraph paragraph;
    paragraph.block = blockFormat(m_cur.para);
    // An empty paragraph keeps the height of the characters in effect at its end.
    paragraph.mark = charFormat(m_runs.isEmpty() ? m_cur.chars : m_runs.first().state);
    for (const Run &r : std::as_const(m_runs)) {
        if (!r.picture.name().isEmpty())
            paragraph.pieces.append({QString(), r.picture});
        else
            paragraph.pieces.append({r.text, charFormat(r.state)});
    }
    m_runs.clear();
    m_pageBreakBefore = false;
    if (inCell || m_cur.para.tableDepth > 0)
        m_builder.addCellParagraph(paragraph);
    else
        m_builder.addParagraph(paragraph);
}

void Parser::endCell(bool nested)
{
    if (nested) {
        text(QStringLiteral("\t"));
        return;
    }
    endParagraph(true);
    m_builder.endCell();
}

} // namespace

namespace RtfReader {

Result read(const QByteArray &rtf, QTextDocument &document)
{
    if (!rtf.startsWith("{\\rtf")) {
        document.setPlainText(Cp1252::decode(rtf));
        return {};
    }
    Parser parser(rtf, document);
    parser.run();
    return parser.result();
}

int documentDpi()
{
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 96;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return qRound(screen->logicalDotsPerInchY());
    return 96;
}

} // namespace RtfReader
