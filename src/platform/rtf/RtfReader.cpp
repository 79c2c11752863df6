#include "RtfReader.h"

#include "RtfParser.h"
#include "platform/AppException.h"
#include "platform/Cp1252.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextDocument>
#include <QTextFrame>
#include <algorithm>

namespace RtfReading {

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

    if (g.destination != Destination::Text && g.destination != Destination::ListText) {
        destinationControlWord(w, param);
        return;
    }
    if (!textWord(w, hasParam, param) && !charWord(w, hasParam, param) && !tableWord(w, param))
        paraWord(w, hasParam, param);
    // Every other control word (page setup, document and section settings, ...) has no effect on the
    // document's content.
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
    } else if (w == "widowctrl") {
        m_widowControl = true;
    } else if (w == "htmautsp") {
        QTextFrameFormat root = m_doc.rootFrame()->frameFormat();
        root.setProperty(RtfReader::kCollapsedSpacing, true);
        m_doc.rootFrame()->setFrameFormat(root);
    } else {
        return false;
    }
    return true;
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
    if (m_cur.destination != Destination::Text) {
        destinationText(s);
        return;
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

void Parser::endParagraph()
{
    endParagraph(false);
}

void Parser::endParagraph(bool inCell)
{
    // The tab after the last cell of a nested row ends nothing.
    if (m_cur.para.tableDepth > 1 && !m_runs.isEmpty() && m_runs.last().text.endsWith(QLatin1Char('\t')))
        m_runs.last().text.chop(1);
    // A paragraph of a list begins with its number from the list table, in the font of its text (or its level's),
    // and with nothing where its level shows nothing; the writer's \listtext stands in for a list the table does
    // not have.
    const std::optional<RtfLists::Number> number =
        m_cur.para.list > 0 ? m_lists.next(m_cur.para.list, m_cur.para.listLevel) : std::nullopt;
    bool unnamedNumberFont = false;
    if (!number) {
        m_runs = m_listText + m_runs;
    } else if (!number->text.isEmpty()) {
        CharState state = m_runs.isEmpty() ? m_cur.chars : m_runs.first().state;
        if (number->font >= 0 && m_fonts.contains(number->font))
            state.font = number->font;
        m_runs.prepend({state, number->text, {}});
        unnamedNumberFont = number->font >= 0 && !m_fonts.contains(number->font);
    }
    m_listText.clear();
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
    // A level whose font the table lacks (LibreOffice writes Word's bullets so) has its number set in the
    // system's own font, as LibreOffice sets it; that font's taller lines count.
    if (unnamedNumberFont)
        paragraph.pieces.first().format.setFontFamilies({QStringLiteral("sans-serif")});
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

} // namespace RtfReading

namespace RtfReader {

Result read(const QByteArray &rtf, QTextDocument &document)
{
    if (!rtf.startsWith("{\\rtf")) {
        document.setPlainText(Cp1252::decode(rtf));
        return {};
    }
    RtfReading::Parser parser(rtf, document);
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
