#pragma once

#include <QColor>
#include <QList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFrameFormat>
#include <array>

class QTextDocument;

// A piece of a paragraph: text, or one picture when its format is an image format.
struct RtfPiece
{
    QString text;
    QTextCharFormat format;
};

struct RtfParagraph
{
    QTextBlockFormat block;
    QTextCharFormat mark; // the format of the paragraph mark: the height of an empty paragraph
    QList<RtfPiece> pieces;
};

// One side of a cell's frame; lengths in twips.
struct RtfBorder
{
    bool set = false; // named in the row definition (also when "none")
    int width = 0;    // 0: no line
    QColor color;
    QTextFrameFormat::BorderStyle style = QTextFrameFormat::BorderStyle_Solid;
};

enum class RtfMerge
{
    None,
    First,    // the first cell of a merged range
    Continue, // merged into the cell before (left of it or above it)
};

struct RtfCellDef
{
    int right = 0;                    // the cell's right edge, twips from the left margin
    std::array<RtfBorder, 4> borders; // top, left, bottom, right
    QColor background;                // invalid: none
    RtfMerge horizontal = RtfMerge::None;
    RtfMerge vertical = RtfMerge::None;
    QTextCharFormat::VerticalAlignment align = QTextCharFormat::AlignTop;
    std::array<int, 4> padding{-1, -1, -1, -1}; // top, left, bottom, right; -1: the row's
};

struct RtfRowDef
{
    int left = 0; // the first cell's left edge, twips from the left margin
    int gap = 0;  // half the space between the texts of two cells
    std::array<int, 4> padding{-1, -1, -1, -1};
    std::array<RtfBorder, 6> borders; // top, left, bottom, right, inside horizontal, inside vertical
    Qt::Alignment align = Qt::AlignLeft;
    bool header = false;
    QList<RtfCellDef> cells;
};

// Writes the paragraphs and table rows that the RTF parser reads into a text document. Rows follow
// one another until a paragraph outside a table ends them; they then become one QTextTable whose
// columns are the edges of all its rows' cells, so that cells spanning several of them (merged or
// simply wider) keep their widths. Lengths are twips in, document pixels out.
class RtfDocumentBuilder
{
public:
    // Cells of one document at most; more is no template but an attempt to exhaust memory.
    static constexpr int kMaxCells = 100000;
    // Columns of one table at most (Word allows 63 cells in a row); rows beyond start a new table.
    static constexpr int kMaxColumns = 64;

    // currentRow: the definition the reader holds at any moment, for rows that the text leaves open.
    RtfDocumentBuilder(QTextDocument &document, int dpi, const RtfRowDef &currentRow);

    void addParagraph(const RtfParagraph &paragraph);
    void addCellParagraph(const RtfParagraph &paragraph);
    void endCell();
    void endRow(const RtfRowDef &def);
    // Ends an open table; call once at the end of the text.
    void finish();

private:
    struct PendingRow
    {
        RtfRowDef def;
        QList<QList<RtfParagraph>> cells;
    };

    void flushTable();
    void writeTable(const QList<PendingRow> &rows);
    void writeParagraph(QTextCursor &cursor, const RtfParagraph &paragraph, bool reuseBlock, bool setMark);
    qreal pixels(int twips) const;

    int m_dpi;
    const RtfRowDef &m_currentRow;
    QTextCursor m_cursor;
    bool m_blockFree = true;   // the cursor's block is empty and takes the next paragraph
    bool m_afterTable = false; // that block follows a table
    QList<PendingRow> m_rows;
    QList<int> m_edges;                    // the cell edges of the pending rows, sorted
    QList<QList<RtfParagraph>> m_rowCells; // the closed cells of the row being read
    QList<RtfParagraph> m_cell;            // the paragraphs of the cell being read
    bool m_cellOpen = false;
    RtfRowDef m_lastDef; // for rows that come without a definition of their own
    int m_cells = 0;
};
