#include "RtfDocumentBuilder.h"

#include "platform/AppException.h"
#include "ParagraphSpacing.h"

#include <QTextDocument>
#include <QTextTable>
#include <algorithm>

namespace {

constexpr int kTwipsPerInch = 1440;
// The widest table that is meant in twips.
constexpr int kMaxAbsoluteWidth = 32767;

// A cell as it stands in its row once horizontal merges are resolved: its edges and its content.
struct RowCell
{
    int left = 0;
    int right = 0;
    const RtfCellDef *def = nullptr;
    QList<RtfParagraph> paragraphs;
};

bool hasText(const QList<RtfParagraph> &paragraphs)
{
    for (const RtfParagraph &p : paragraphs)
        if (!p.pieces.isEmpty())
            return true;
    return false;
}

// The cells of a row with their edges; cells without a definition get an inch each, edges never run
// backwards, and a cell merged into its left neighbour widens that neighbour.
QList<RowCell> rowCells(const RtfRowDef &def, const QList<QList<RtfParagraph>> &contents)
{
    static const RtfCellDef plain;
    QList<RowCell> cells;
    int edge = def.left;
    const qsizetype count = std::max(def.cells.size(), contents.size());
    for (qsizetype i = 0; i < count; ++i) {
        const RtfCellDef *cellDef = i < def.cells.size() ? &def.cells[i] : &plain;
        const int right = i < def.cells.size() ? std::max(cellDef->right, edge + 1) : edge + kTwipsPerInch;
        const QList<RtfParagraph> content = contents.value(i);
        if (cellDef->horizontal == RtfMerge::Continue && !cells.isEmpty()) {
            cells.last().right = right;
            if (hasText(content))
                cells.last().paragraphs += content;
        } else {
            cells.append({edge, right, cellDef, content});
        }
        edge = right;
    }
    return cells;
}

} // namespace

RtfDocumentBuilder::RtfDocumentBuilder(QTextDocument &document, int dpi, const RtfRowDef &currentRow)
    : m_dpi(dpi), m_currentRow(currentRow), m_cursor(&document)
{
}

qreal RtfDocumentBuilder::pixels(int twips) const
{
    return qreal(twips) * m_dpi / kTwipsPerInch;
}

void RtfDocumentBuilder::addParagraph(const RtfParagraph &paragraph)
{
    flushTable();
    // Qt's layout gives the empty block right after a table no room: an empty paragraph there takes
    // a block of its own, as in a word processor.
    const bool reuse = m_blockFree && !(m_afterTable && paragraph.pieces.isEmpty());
    writeParagraph(m_cursor, paragraph, reuse, true);
    m_blockFree = false;
    m_afterTable = false;
}

void RtfDocumentBuilder::addCellParagraph(const RtfParagraph &paragraph)
{
    m_cell.append(paragraph);
    m_cellOpen = true;
}

void RtfDocumentBuilder::endCell()
{
    // Cells beyond the widest row Word allows end in the last of them.
    if (m_rowCells.size() >= kMaxColumns - 1)
        m_rowCells.last() += m_cell;
    else
        m_rowCells.append(m_cell);
    m_cell.clear();
    m_cellOpen = false;
}

void RtfDocumentBuilder::endRow(const RtfRowDef &rowDef)
{
    if (m_cellOpen)
        endCell();
    QList<QList<RtfParagraph>> cells = std::move(m_rowCells);
    m_rowCells.clear();
    RtfRowDef def = rowDef.cells.isEmpty() ? m_lastDef : rowDef;
    m_lastDef = def;
    def.cells.resize(std::min(def.cells.size(), qsizetype(kMaxColumns - 1)));
    m_cells += int(std::max(def.cells.size(), cells.size()));
    if (m_cells > kMaxCells)
        throw AppException(QStringLiteral("Die Vorlage enthält zu viele Tabellenzellen."));

    QList<int> edges = m_edges;
    for (const RowCell &c : rowCells(def, cells))
        edges << c.left << c.right;
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    if (edges.size() > kMaxColumns + 1) {
        flushTable();
        edges.clear();
        for (const RowCell &c : rowCells(def, cells))
            edges << c.left << c.right;
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    }
    m_edges = edges;
    m_rows.append({def, cells});
}

void RtfDocumentBuilder::finish()
{
    flushTable();
}

void RtfDocumentBuilder::flushTable()
{
    if (m_cellOpen || !m_rowCells.isEmpty())
        endRow(m_currentRow);
    if (m_rows.isEmpty())
        return;
    const QList<PendingRow> rows = std::move(m_rows);
    m_rows.clear();
    m_edges.clear();
    writeTable(rows);
}

void RtfDocumentBuilder::writeTable(const QList<PendingRow> &rows)
{
    QList<QList<RowCell>> grid;
    QList<int> edges;
    for (const PendingRow &row : rows) {
        grid.append(rowCells(row.def, row.cells));
        for (const RowCell &c : std::as_const(grid.last()))
            edges << c.left << c.right;
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    if (edges.size() < 2)
        return;
    const int columns = int(edges.size()) - 1;
    const auto column = [&edges](int edge) {
        return int(std::lower_bound(edges.begin(), edges.end(), edge) - edges.begin());
    };

    QTextTableFormat format;
    format.setBorder(0);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(0);
    format.setMargin(0);
    format.setAlignment(rows.first().def.align);
    if (!(rows.first().def.align & (Qt::AlignHCenter | Qt::AlignRight)))
        format.setLeftMargin(pixels(edges.first()));
    // A table of relative width (LibreOffice writes such a table's cells on a scale of 65534) is wider
    // than any paper; word processors read a table that wide as one filling the width of the text.
    const int total = edges.last() - edges.first();
    const bool relative = total > kMaxAbsoluteWidth;
    if (relative)
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QList<QTextLength> widths;
    for (int c = 0; c < columns; ++c) {
        const int width = edges[c + 1] - edges[c];
        widths << (relative ? QTextLength(QTextLength::PercentageLength, 100.0 * width / total)
                            : QTextLength(QTextLength::FixedLength, pixels(width)));
    }
    format.setColumnWidthConstraints(widths);
    int headerRows = 0;
    while (headerRows < rows.size() && rows[headerRows].def.header)
        ++headerRows;
    format.setHeaderRowCount(headerRows);
    const QList<RtfParagraph> &first = grid.first().isEmpty() ? QList<RtfParagraph>() : grid.first().first().paragraphs;
    if (!first.isEmpty() && first.first().block.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);

    if (m_blockFree) {
        // The block before a table cannot go; it keeps the smallest height it can have.
        m_cursor.setBlockCharFormat(Pagination::placeholderFormat());
    }
    QTextTable *table = m_cursor.insertTable(int(rows.size()), columns, format);

    // Vertical merges: a continuing cell joins the cell above it when both cover the same columns.
    struct Plan
    {
        int column = 0;
        int span = 1;
        int rowSpan = 1;
        bool merged = false;
        const RtfCellDef *bottom = nullptr; // the definition whose bottom border ends the cell
    };
    QList<QList<Plan>> plans(grid.size());
    QList<Plan *> open(columns, nullptr);
    for (int r = 0; r < grid.size(); ++r) {
        plans[r].resize(grid[r].size());
        QList<Plan *> next(columns, nullptr);
        for (int i = 0; i < grid[r].size(); ++i) {
            const RowCell &cell = grid[r][i];
            Plan &plan = plans[r][i];
            plan.column = column(cell.left);
            plan.span = column(cell.right) - plan.column;
            plan.bottom = cell.def;
            Plan *above = open[plan.column];
            if (cell.def->vertical == RtfMerge::Continue && above && above->span == plan.span) {
                ++above->rowSpan;
                above->bottom = cell.def;
                plan.merged = true;
                next[plan.column] = above;
            } else if (cell.def->vertical == RtfMerge::First) {
                next[plan.column] = &plan;
            }
        }
        open = next;
    }

    for (int r = 0; r < grid.size(); ++r) {
        const RtfRowDef &def = rows[r].def;
        for (int i = 0; i < grid[r].size(); ++i) {
            const Plan &plan = plans[r][i];
            if (plan.merged)
                continue;
            const RowCell &cell = grid[r][i];
            const int c0 = plan.column;
            if (plan.span > 1 || plan.rowSpan > 1)
                table->mergeCells(r, c0, plan.rowSpan, plan.span);

            QTextTableCellFormat cf;
            const auto pad = [&def, &cell](int side, int fallback) {
                return cell.def->padding[side] >= 0 ? cell.def->padding[side]
                       : def.padding[side] >= 0     ? def.padding[side]
                                                    : fallback;
            };
            cf.setTopPadding(pixels(pad(0, 0)));
            cf.setBottomPadding(pixels(pad(2, 0)));
            if (cell.def->background.isValid())
                cf.setBackground(cell.def->background);
            cf.setVerticalAlignment(cell.def->align);
            // The cell's own borders, else the row's: outer ones at the row's edges, inner ones between.
            const bool firstCell = i == 0;
            const bool lastCell = i + 1 == grid[r].size();
            const RtfCellDef *bottomDef = plan.bottom;
            const std::array<RtfBorder, 4> own{cell.def->borders[0], cell.def->borders[1], bottomDef->borders[2],
                                               cell.def->borders[3]};
            const std::array<RtfBorder, 4> fromRow{def.borders[0], firstCell ? def.borders[1] : def.borders[5],
                                                   def.borders[2], lastCell ? def.borders[3] : def.borders[5]};
            for (int side = 0; side < 4; ++side) {
                const RtfBorder &b = own[side].set ? own[side] : fromRow[side];
                const bool drawn = b.width > 0 && b.style != QTextFrameFormat::BorderStyle_None;
                const qreal width = drawn ? std::max<qreal>(pixels(b.width), 0.5) : 0;
                const QBrush brush(b.color.isValid() ? b.color : QColor(Qt::black));
                const QTextFrameFormat::BorderStyle style = drawn ? b.style : QTextFrameFormat::BorderStyle_None;
                switch (side) {
                case 0:
                    cf.setTopBorder(width), cf.setTopBorderBrush(brush), cf.setTopBorderStyle(style);
                    break;
                case 1:
                    cf.setLeftBorder(width), cf.setLeftBorderBrush(brush), cf.setLeftBorderStyle(style);
                    break;
                case 2:
                    cf.setBottomBorder(width), cf.setBottomBorderBrush(brush), cf.setBottomBorderStyle(style);
                    break;
                default:
                    cf.setRightBorder(width), cf.setRightBorderBrush(brush), cf.setRightBorderStyle(style);
                    break;
                }
            }
            // Word and LibreOffice draw a border on the cell's edge and keep the text its padding away from
            // the edge; Qt adds half of each border between padding and edge. A word just narrower than
            // the cell's text would break there.
            cf.setLeftPadding(std::max<qreal>(0, pixels(pad(1, def.gap)) - cf.leftBorder() / 2));
            cf.setRightPadding(std::max<qreal>(0, pixels(pad(3, def.gap)) - cf.rightBorder() / 2));
            // A hairline is drawn half a pixel wide to stay visible on the screen; the padding gives up what it
            // takes beyond its own width, so that rows are as high as in the word processor.
            const auto excess = [&](int side) {
                const RtfBorder &b = own[side].set ? own[side] : fromRow[side];
                const qreal drawn = side == 0 ? cf.topBorder() : cf.bottomBorder();
                return drawn > 0 ? drawn - pixels(b.width) : 0;
            };
            cf.setTopPadding(std::max<qreal>(0, cf.topPadding() - excess(0)));
            cf.setBottomPadding(std::max<qreal>(0, cf.bottomPadding() - excess(2)));
            QTextTableCell target = table->cellAt(r, c0);
            QTextCursor cursor = target.firstCursorPosition();
            bool reuse = true;
            for (const RtfParagraph &p : cell.paragraphs) {
                RtfParagraph inCell = p;
                inCell.block.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
                writeParagraph(cursor, inCell, reuse, !reuse);
                reuse = false;
            }
            // The character format of a cell's first block is the cell's own format: it carries the
            // cell's spans, borders and background along with the first paragraph's mark.
            QTextCharFormat combined = cell.paragraphs.isEmpty() ? QTextCharFormat() : cell.paragraphs.first().mark;
            combined.merge(cf);
            target.setFormat(combined);
        }
    }
    m_cursor = table->lastCursorPosition();
    m_cursor.movePosition(QTextCursor::NextBlock);
    m_blockFree = true;
    m_afterTable = true;
}

void RtfDocumentBuilder::writeParagraph(QTextCursor &cursor, const RtfParagraph &paragraph, bool reuseBlock,
                                        bool setMark)
{
    if (reuseBlock) {
        cursor.setBlockFormat(paragraph.block);
        if (setMark)
            cursor.setBlockCharFormat(paragraph.mark);
    } else {
        cursor.insertBlock(paragraph.block, paragraph.mark);
    }
    for (const RtfPiece &piece : paragraph.pieces) {
        if (piece.format.isImageFormat())
            cursor.insertImage(piece.format.toImageFormat());
        else
            cursor.insertText(piece.text, piece.format);
    }
}
