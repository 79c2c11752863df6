#pragma once

// The RTF reader's parser, shared by the files that read its parts: the body text and its groups
// (RtfReader.cpp), the destinations that are no body text (RtfDestinations.cpp) and the control words of
// character and paragraph formats (RtfFormatWords.cpp).

#include "RtfDocumentBuilder.h"
#include "RtfLists.h"
#include "RtfPicture.h"
#include "RtfReader.h"
#include "RtfTableProperties.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMap>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextOption>

class QTextDocument;

namespace RtfReading {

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
    bool keepWithNext = false;
    int widowControl = -1; // \widctlpar 1, \nowidctlpar 0, -1 as the document says (\widowctrl)
    bool contextualSpacing = false;
    int style = 0;
    int list = 0; // \ls: the list of a list's paragraph, 0 none
    int listLevel = 0;
    QList<QTextOption::Tab> tabs;
    QTextOption::TabType nextTabType = QTextOption::LeftTab; // kind of the next \tx
    QMap<int, QChar> leaders;                                // of the stops by their position, twips
    QChar nextLeader;
    int tableDepth = 0; // 1: in a table, 2 and more: nested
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
    ListTable,
    LevelText,    // a list level's number text
    ListOverride, // the list table's overrides, which the paragraphs name
    ListText,     // the number the writer put before a paragraph of a list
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
    // A control word or text inside a destination other than the body text.
    void destinationControlWord(QByteArrayView word, int param);
    void destinationText(const QString &s);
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
    // The stops of the paragraph and, one character a stop, the leaders that fill the room up to them (a blank
    // for none).
    QList<QTextOption::Tab> tabStops(const ParaState &state, QString *leaders) const;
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
    bool m_widowControl = false; // \widowctrl: the document's paragraphs have widow and orphan control

    QList<Run> m_runs;     // the paragraph being read
    QList<Run> m_listText; // its \listtext
    RtfLists m_lists;
    bool m_pageBreakBefore = false;

    RtfPicture m_picture;
    int m_pictures = 0;
    QString m_shapeProperty; // the name of the drawing object's property whose value comes next
    int m_shapeLeft = 0, m_shapeRight = 0, m_shapeTop = 0, m_shapeBottom = 0;
};

} // namespace RtfReading
