#include "TextPaginator.h"

#include "AppException.h"
#include "LineHeights.h"
#include "RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <cmath>

namespace {

int dotsPerMeter(int dpi)
{
    return qRound(dpi / 0.0254);
}

// Qt grows tab stops and the space above and below paragraphs with the device's resolution, but takes
// the indents as device pixels: the copy gets its indents in device pixels.
void scaleIndents(QTextDocument &document, qreal factor)
{
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        f.setLeftMargin(f.leftMargin() * factor);
        f.setRightMargin(f.rightMargin() * factor);
        f.setTextIndent(f.textIndent() * factor);
        QTextCursor(b).setBlockFormat(f);
    }
}

// Word processors add the space after a paragraph to the space before the next one (a document that asks
// for it takes the larger of the two: collapse) and keep both at the edges of tables and cells; Qt's
// layout takes the larger of the two and drops them at those edges. The spacing moves to where Qt's layout
// keeps it: before a paragraph and into the paddings of a cell. Around a table it goes into empty blocks
// (which Qt's layout hides, keeping only their spacing), not into the table's margins, which Qt repeats on
// every page a row runs over and keeps free at every page's end.
void respace(QTextFrame::iterator it, const QTextFrame::iterator &end, QTextTableCell *cell, bool collapse, qreal scale)
{
    struct Item
    {
        QTextBlock block;
        QTextTable *table = nullptr;
        QTextBlockFormat format;
    };
    QList<Item> items;
    for (; it != end; ++it) {
        if (auto *table = qobject_cast<QTextTable *>(it.currentFrame()))
            items.append({{}, table, {}});
        else if (it.currentBlock().isValid())
            items.append({it.currentBlock(), nullptr, it.currentBlock().blockFormat()});
    }
    const auto isBlock = [&items](qsizetype i) { return i >= 0 && i < items.size() && !items[i].table; };
    const auto isText = [&](qsizetype i) { return isBlock(i) && items[i].block.length() > 1; };
    QList<std::pair<QTextTable *, qreal>> spaceBefore; // tables after a paragraph, with the spacing between
    QList<QTextTable *> spaceAfter;                    // tables followed by a paragraph
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (QTextTable *table = items[i].table) {
            for (int r = 0; r < table->rows(); ++r) {
                for (int c = 0; c < table->columns(); ++c) {
                    QTextTableCell inner = table->cellAt(r, c);
                    if (inner.row() == r && inner.column() == c)
                        respace(inner.begin(), inner.end(), &inner, collapse, scale);
                }
            }
            QTextTableFormat format = table->format();
            format.setTopMargin(0);
            format.setBottomMargin(0);
            table->setFormat(format);
            if (isText(i - 1) && items[i - 1].format.bottomMargin() > 0)
                spaceBefore.append({table, items[i - 1].format.bottomMargin()});
            if (isText(i + 1))
                spaceAfter.append(table);
            continue;
        }
        QTextBlockFormat format = items[i].format;
        if (i == 0 && cell) {
            QTextTableCellFormat cf = cell->format().toTableCellFormat();
            cf.setTopPadding(cf.topPadding() + format.topMargin());
            cell->setFormat(cf);
        }
        if (i + 1 == items.size() && cell) {
            QTextTableCellFormat cf = cell->format().toTableCellFormat();
            cf.setBottomPadding(cf.bottomPadding() + format.bottomMargin());
            cell->setFormat(cf);
        }
        if (isBlock(i - 1))
            format.setTopMargin(collapse ? std::max(format.topMargin(), items[i - 1].format.bottomMargin())
                                         : format.topMargin() + items[i - 1].format.bottomMargin());
        else if (!(i > 0 && items[i - 1].table) && (i > 0 || cell))
            format.setTopMargin(0);
        if (i + 1 < items.size() || cell)
            format.setBottomMargin(0);
        if (format != items[i].format)
            QTextCursor(items[i].block).setBlockFormat(format);
    }
    QTextCharFormat tiny;
    tiny.setFontPointSize(1);
    for (const auto &[table, spacing] : std::as_const(spaceBefore)) {
        QTextCursor cursor(table->document());
        cursor.setPosition(table->firstPosition() - 1);
        // Qt takes a hidden block's spacing in device dots.
        QTextBlockFormat spacer;
        spacer.setTopMargin(spacing * scale);
        cursor.insertBlock(spacer, tiny);
    }
    for (QTextTable *table : std::as_const(spaceAfter)) {
        // The paragraph moves into a block of its own; the block it leaves behind stays empty.
        QTextCursor cursor(table->document());
        cursor.setPosition(table->lastPosition() + 1);
        cursor.insertBlock(cursor.blockFormat(), cursor.blockCharFormat());
        QTextCursor empty(cursor.block().previous());
        empty.setBlockFormat(QTextBlockFormat());
        empty.setBlockCharFormat(tiny);
    }
}

// The top of the first line and the bottom of the cells that begin in a row: the end of their last
// line, their padding and their border below it. scale: device dots per document pixel.
std::pair<qreal, qreal> rowExtent(const QTextDocument &document, QTextTable &table, int row, qreal scale)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    qreal top = std::numeric_limits<qreal>::max();
    qreal bottom = std::numeric_limits<qreal>::lowest();
    for (int c = 0; c < table.columns(); ++c) {
        const QTextTableCell cell = table.cellAt(row, c);
        if (cell.row() != row || cell.column() != c)
            continue;
        const QTextBlock first = cell.firstCursorPosition().block();
        const QTextBlock last = cell.lastCursorPosition().block();
        const QTextTableCellFormat format = cell.format().toTableCellFormat();
        top = std::min(top, layout->blockBoundingRect(first).top());
        bottom = std::max(bottom, layout->blockBoundingRect(last).bottom() +
                                      (format.bottomPadding() + format.bottomBorder()) * scale);
    }
    return {top, bottom};
}

// Moves rows from..end of the table into a new table that begins the next page, headed by copies of
// the table's heading rows.
QTextTable *moveRowsToNextPage(QTextTable &table, int from, qreal scale)
{
    const int headers = std::min(table.format().headerRowCount(), from);
    const int rows = table.rows();
    const int columns = table.columns();
    QTextCursor cursor = table.lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
    cursor.insertBlock();
    // The space after the table follows its last part; none comes before a part that begins a page.
    QTextTableFormat format = table.format();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    format.setTopMargin(0);
    QTextTable *next = cursor.insertTable(headers + rows - from, columns, format);
    QTextTableFormat upper = table.format();
    upper.setBottomMargin(0);
    table.setFormat(upper);
    // The blocks between the two tables take as little room as they can (a line height of 0 does not).
    QTextCursor between = table.lastCursorPosition();
    QTextCharFormat tiny;
    tiny.setFontPointSize(1);
    while (between.movePosition(QTextCursor::NextBlock) && between.currentTable() != next)
        between.setBlockCharFormat(tiny);

    QList<int> sourceRows;
    for (int r = 0; r < headers; ++r)
        sourceRows << r;
    for (int r = from; r < rows; ++r)
        sourceRows << r;
    for (int target = 0; target < sourceRows.size(); ++target) {
        const int r = sourceRows[target];
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell source = table.cellAt(r, c);
            if (source.row() != r || source.column() != c)
                continue;
            const int rowSpan = std::min(source.rowSpan(), int(sourceRows.size()) - target);
            const int limit = r < headers ? headers - r : rowSpan;
            next->mergeCells(target, c, std::max(1, std::min(rowSpan, limit)), source.columnSpan());
            QTextCursor range = source.firstCursorPosition();
            range.setPosition(source.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            QTextTableCell cell = next->cellAt(target, c);
            QTextCursor into = cell.firstCursorPosition();
            into.insertFragment(range.selection());
            QTextCursor(cell.firstCursorPosition()).setBlockFormat(source.firstCursorPosition().blockFormat());
            cell.setFormat(source.format());
        }
    }
    // Qt draws a border across the table's edge, moved out by half its width rounded up to whole dots; at the
    // top of a page it would lie above the page, wholly at a low resolution. The line stands on the page, as
    // in a word processor.
    qreal border = 0;
    for (int c = 0; c < columns; ++c)
        border = std::max(border, next->cellAt(0, c).format().toTableCellFormat().topBorder());
    QTextTableFormat continued = next->format();
    continued.setTopMargin(std::ceil(border * scale / 2) / scale);
    next->setFormat(continued);
    // Qt's removeRows leaves rows behind where it removes cells merged over rows, their places in the
    // grid empty, and the layout fails on them: such cells are unmerged first (a cell reaching into the
    // rows from above keeps its rows above).
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            if (cell.row() == r && cell.column() == c && cell.rowSpan() > 1 && r + cell.rowSpan() > from)
                table.splitCell(r, c, std::max(1, from - r), cell.columnSpan());
        }
    }
    table.removeRows(from, rows - from);
    return next;
}

// A row ending within one and a half document pixels of a page's end counts as running over it: the table's
// outer border and the layout's rounding need that room; were they to reach the next page, its page break
// would leave that page empty.
qreal pageSlack(qreal scale)
{
    return 1.5 * scale;
}

int pageOf(qreal y, qreal pageHeight, qreal slack)
{
    return int(std::floor((y + slack) / pageHeight));
}

// The first row of the table (after its heading rows and first row) that runs over a page's end, -1
// for none. previousBottom: the bottom of the row before it.
int firstCutRow(const QList<std::pair<qreal, qreal>> &extents, int headers, qreal pageHeight, qreal slack,
                qreal *previousBottom)
{
    qreal previous =
        headers < extents.size() ? extents[std::max(0, headers)].second : std::numeric_limits<qreal>::lowest();
    for (int r = headers + 1; r < extents.size(); ++r) {
        const auto [top, bottom] = extents[r];
        if (top > bottom)
            continue; // every cell of the row began in a row above
        // A row longer than a page would not fit on the next one either: it stays, broken by the layout.
        const bool fits = bottom - top < pageHeight - slack;
        if (fits && pageOf(previous, pageHeight, slack) != pageOf(bottom, pageHeight, slack)) {
            *previousBottom = previous;
            return r;
        }
        previous = bottom;
    }
    return -1;
}

// A split never goes through a cell merged over rows (its text would stay above, its rest show empty
// on the next page): the cut moves up to the row where such a cell begins. -1 where that leaves no row after the
// heading rows on the page: the table is left to Qt's layout. previousBottom: the bottom of the rows
// before the cut.
int cutAboveMergedCells(QTextTable &table, const QList<std::pair<qreal, qreal>> &extents, int cut, int headers,
                        qreal *previousBottom)
{
    for (bool moved = true; moved && cut > headers;) {
        moved = false;
        for (int c = 0; c < table.columns(); ++c) {
            const int begins = table.cellAt(cut, c).row();
            if (begins < cut) {
                cut = begins;
                moved = true;
            }
        }
    }
    if (cut <= std::max(0, headers))
        return -1;
    qreal bottom = std::numeric_limits<qreal>::lowest();
    for (int r = 0; r < cut; ++r)
        bottom = std::max(bottom, extents[r].second);
    *previousBottom = bottom;
    return cut;
}

QList<std::pair<qreal, qreal>> rowExtents(const QTextDocument &document, QTextTable &table, qreal scale)
{
    QList<std::pair<qreal, qreal>> extents;
    extents.reserve(table.rows());
    for (int r = 0; r < table.rows(); ++r)
        extents << rowExtent(document, table, r, scale);
    return extents;
}

// Qt's layout lets a table row run over the end of a page, its lines going on on the next; a row
// that does not fit moves whole to the next page instead, unless it alone is longer than a page.
bool moveFirstCutRow(QTextDocument &document, qreal pageHeight, qreal scale)
{
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        qreal previousBottom = 0;
        const int headers = table->format().headerRowCount();
        const QList<std::pair<qreal, qreal>> extents = rowExtents(document, *table, scale);
        int r = firstCutRow(extents, headers, pageHeight, pageSlack(scale), &previousBottom);
        if (r >= 0)
            r = cutAboveMergedCells(*table, extents, r, headers, &previousBottom);
        if (r >= 0) {
            // One edit block: the layout follows the changes once, not after each cell.
            QTextCursor edit(&document);
            edit.beginEditBlock();
            moveRowsToNextPage(*table, r, scale);
            edit.endEditBlock();
            return true;
        }
    }
    return false;
}

// The tables that continue a table on the next pages, worked out from one layout: each begins a page
// with the heading rows, the rows keep their heights and the spacing between them.
struct Continuation
{
    int page = 0;                        // where it begins
    int firstRow = 0;                    // the row of the original table it begins with
    QList<std::pair<qreal, qreal>> rows; // the extents expected for its rows after the heading rows
};

struct SplitPlan
{
    int table = -1; // among the root frame's child frames
    QList<Continuation> continuations;
};

// The space a row's cells take above their first line: rows alike in it are alike in their spacing.
QList<qreal> rowLead(QTextTable &table, int row)
{
    QList<qreal> lead;
    for (int c = 0; c < table.columns(); ++c) {
        const QTextTableCellFormat f = table.cellAt(row, c).format().toTableCellFormat();
        lead << f.topPadding() << f.topBorder();
    }
    return lead;
}

// Plans the splits of the first table with a row running over a page's end. The first split is the
// one the layout shows; the later ones are predicted from the rows' heights and spacing where the
// layout shows them whole (a row Qt broke or moved gives no measure), or from whole, the document laid
// out without pages, where given; the prediction stops before a row it cannot measure.
SplitPlan planSplits(const QTextDocument &document, const QTextDocument *whole, qreal pageHeight, qreal scale)
{
    const qreal slack = pageSlack(scale);
    const QList<QTextFrame *> frames = document.rootFrame()->childFrames();
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    const auto pageStart = [pageHeight](qreal y) { return int(std::floor(y / pageHeight)); };
    for (int t = 0; t < frames.size(); ++t) {
        auto *table = qobject_cast<QTextTable *>(frames[t]);
        if (!table)
            continue;
        const int headers = table->format().headerRowCount();
        const QList<std::pair<qreal, qreal>> extents = rowExtents(document, *table, scale);
        qreal previous = 0;
        int cut = firstCutRow(extents, headers, pageHeight, slack, &previous);
        if (cut >= 0)
            cut = cutAboveMergedCells(*table, extents, cut, headers, &previous);
        if (cut < 0)
            continue;
        SplitPlan plan;
        plan.table = t;
        const int rows = table->rows();
        bool measurable = headers >= 0 && headers < rows;
        for (int r = 0; r < rows && measurable; ++r)
            for (int c = 0; c < table->columns() && measurable; ++c)
                measurable = table->cellAt(r, c).rowSpan() == 1;
        // From where the table's frame is placed to the top of its first row after the heading rows.
        const QTextBlock before = document.findBlock(table->firstPosition()).previous();
        const qreal placed = before.isValid() ? layout->blockBoundingRect(before).bottom() : 0;
        const qreal offset = measurable ? extents[headers].first - placed - table->format().topMargin() * scale : 0;
        QList<qreal> heights(rows, -1);
        QList<qreal> gaps(rows, -1);
        QList<std::pair<QList<qreal>, qreal>> gapByLead;
        for (int r = headers; r < rows && measurable; ++r) {
            const auto [top, bottom] = extents[r];
            if (pageStart(top) == pageStart(bottom))
                heights[r] = bottom - top;
            if (r > headers && pageStart(extents[r - 1].second) == pageStart(top)) {
                gaps[r] = top - extents[r - 1].second;
                gapByLead.append({rowLead(*table, r), gaps[r]});
            }
        }
        // The same document laid out without pages measures every row; one longer than a page is left to
        // the layout.
        auto *unbroken = whole ? qobject_cast<QTextTable *>(whole->rootFrame()->childFrames().value(t)) : nullptr;
        if (measurable && unbroken && unbroken->rows() == rows) {
            const QList<std::pair<qreal, qreal>> natural = rowExtents(*whole, *unbroken, scale);
            for (int r = headers; r < rows; ++r) {
                const qreal height = natural[r].second - natural[r].first;
                heights[r] = height < pageHeight - slack ? height : -1;
                if (r > headers)
                    gaps[r] = natural[r].first - natural[r - 1].second;
            }
        }
        const auto gapOf = [&](int r, bool *measured) {
            *measured = gaps[r] >= 0;
            if (*measured)
                return gaps[r];
            const QList<qreal> lead = rowLead(*table, r);
            for (const auto &[l, gap] : gapByLead)
                if (l == lead)
                    return gap;
            return qreal(-1);
        };
        while (cut >= 0) {
            Continuation next;
            next.page = pageStart(previous) + 1;
            next.firstRow = cut;
            const int from = cut;
            cut = -1;
            if (measurable && heights[from] >= 0) {
                qreal bottom = next.page * pageHeight + offset + heights[from];
                next.rows.append({bottom - heights[from], bottom});
                for (int r = from + 1; r < rows; ++r) {
                    bool measured = false;
                    const qreal gap = gapOf(r, &measured);
                    if (heights[r] < 0 || gap < 0)
                        break;
                    const qreal top = bottom + gap;
                    if (pageOf(bottom, pageHeight, slack) != pageOf(top + heights[r], pageHeight, slack)) {
                        if (measured) {
                            cut = r;
                            previous = bottom;
                        }
                        break;
                    }
                    next.rows.append({top, top + heights[r]});
                    bottom = top + heights[r];
                }
            }
            plan.continuations << next;
        }
        return plan;
    }
    return {};
}

// Whether one of the first pages (all with pages < 0) is left empty.
bool hasEmptyPage(const QTextDocument &document, qreal pageHeight, int pages = -1)
{
    QList<bool> used(pages < 0 ? document.pageCount() : std::min(pages, document.pageCount()), false);
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b);
        if (r.height() < 1)
            continue;
        const int first = std::max(0, int(r.top() / pageHeight));
        if (first >= used.size())
            break;
        const int last = std::min(int(used.size()) - 1, int((r.bottom() - 1) / pageHeight));
        for (int p = first; p <= last; ++p)
            used[p] = true;
    }
    return used.contains(false);
}

// Splits the tables as the plan says, each continuation cut from the one before as moveFirstCutRow
// would. Returns the continuations.
QList<QTextTable *> applySplits(QTextDocument &document, const SplitPlan &plan, qreal scale)
{
    QList<QTextTable *> made;
    auto *table = qobject_cast<QTextTable *>(document.rootFrame()->childFrames().value(plan.table));
    if (!table)
        return made;
    const int headers = table->format().headerRowCount();
    int firstRow = 0; // of the original table in the current one, after its heading rows
    for (const Continuation &c : plan.continuations) {
        const int from = c.firstRow - firstRow + (made.isEmpty() ? 0 : headers);
        table = moveRowsToNextPage(*table, from, scale);
        made << table;
        firstRow = c.firstRow;
    }
    return made;
}

enum class PlanCheck
{
    Holds,
    EmptyPage,
    Fails
};

// Whether the continuations lie where the plan expects them. A continuation that begins later than
// expected with an empty page before it ends the check: everything before it is as the plan says.
PlanCheck checkPlan(const QTextDocument &document, const SplitPlan &plan, const QList<QTextTable *> &made,
                    qreal pageHeight, qreal scale)
{
    constexpr qreal tolerance = 0.01;
    for (int k = 0; k < made.size(); ++k) {
        QTextTable &table = *made[k];
        const Continuation &c = plan.continuations[k];
        const int page = int(std::floor(rowExtent(document, table, 0, scale).first / pageHeight));
        if (page > c.page && hasEmptyPage(document, pageHeight, page))
            return PlanCheck::EmptyPage;
        if (page != c.page)
            return PlanCheck::Fails;
        const int headers = std::min(table.format().headerRowCount(), table.rows());
        for (int i = 0; i < c.rows.size(); ++i) {
            if (headers + i >= table.rows())
                return PlanCheck::Fails;
            const auto [top, bottom] = rowExtent(document, table, headers + i, scale);
            if (std::abs(top - c.rows[i].first) > tolerance || std::abs(bottom - c.rows[i].second) > tolerance)
                return PlanCheck::Fails;
        }
    }
    return PlanCheck::Holds;
}

// Parts a paragraph at position, the beginning of one of its lines, the line break before it taken out; the
// parts keep the paragraph's format, the second one without a first-line indent and space before it, the first
// without space after it. Returns the second part.
QTextBlock partParagraph(QTextDocument &document, int position)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    if (document.characterAt(position - 1) == QChar::LineSeparator)
        cursor.deletePreviousChar();
    const QTextBlockFormat first = cursor.blockFormat();
    QTextBlockFormat second = first;
    second.setTextIndent(0);
    second.setTopMargin(0);
    cursor.insertBlock(second, cursor.charFormat());
    QTextBlockFormat upper = first;
    upper.setBottomMargin(0);
    QTextCursor(cursor.block().previous()).setBlockFormat(upper);
    return cursor.block();
}

// Qt draws a paragraph whole wherever a part of it shows: one running over a page's end would stand on
// both pages (clipped, but in a PDF its text twice). Such a paragraph is parted where the page ends.
void partParagraphsAtPageEnds(QTextDocument &document, qreal pageHeight)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    QList<int> cuts; // positions in the document, ascending
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        const QRectF box = layout->blockBoundingRect(b);
        const QTextLayout *lines = b.layout();
        if (lines->lineCount() < 2 || std::floor(box.top() / pageHeight) == std::floor(box.bottom() / pageHeight))
            continue;
        int page = int(std::floor((box.top() + lines->lineAt(0).y()) / pageHeight));
        for (int i = 1; i < lines->lineCount(); ++i) {
            const int linePage = int(std::floor((box.top() + lines->lineAt(i).y()) / pageHeight));
            if (linePage != page)
                cuts << b.position() + lines->lineAt(i).textStart();
            page = linePage;
        }
    }
    if (cuts.isEmpty())
        return;
    QTextCursor edit(&document);
    edit.beginEditBlock();
    for (auto it = cuts.crbegin(); it != cuts.crend(); ++it)
        partParagraph(document, *it);
    edit.endEditBlock();
}

// The room a line takes in the layout, which steps from the top of one line's room to the next, in document
// coordinates. Qt puts the text of a line of fixed height with its baseline at four fifths of its room, of a
// line of minimum height at the bottom of its room, and of any other line at the top; a multiple is one of the
// font's line rounded up to whole dots. scale: device dots per document pixel.
struct LineRoom
{
    qreal top = 0;
    qreal height = 0;
    qreal font = 0; // the font's line as Qt steps it
};

LineRoom lineRoom(const QAbstractTextDocumentLayout &layout, const QTextBlock &b, const QTextLine &line, qreal scale)
{
    const QTextBlockFormat f = b.blockFormat();
    const qreal text = layout.blockBoundingRect(b).top() + line.y();
    const qreal font = std::ceil(line.ascent() + line.descent() + line.leading());
    const qreal height = f.lineHeight(font, scale);
    switch (f.lineHeightType()) {
    case QTextBlockFormat::FixedHeight:
        return {text - (height * 4 / 5 - line.ascent() - std::max<qreal>(line.leading(), 0)), height, font};
    case QTextBlockFormat::MinimumHeight:
        return {text - (height - line.height()), height, font};
    default:
        return {text, height, font};
    }
}

// A line that begins a page begins at the page's top, as in a word processor. Qt's layout can leave two spaces
// above it: the part of the space before a paragraph pushed onto the page that reached past the page's end, which
// goes, and the room below the text of a line of a multiple at the end of the page before that reached past the
// page's end: LibreOffice places such a line where its text fits and drops that spacing. The line before then
// becomes a paragraph of its own whose room ends at the page's end. Lines are settled from the top down, each in
// the layout that the ones above leave. scale: device dots per document pixel.
void settlePageTops(QTextDocument &document, qreal pageHeight, qreal scale)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    const auto isText = [](const QTextBlock &b) {
        return b.isValid() && b.length() > 1 && b.layout()->lineCount() > 0 && !QTextCursor(b).currentTable();
    };
    // Where a line of the layout lies; the line before it, in its paragraph or in the paragraph before.
    struct Line
    {
        QTextBlock block;
        int index = -1;
    };
    const auto lineBefore = [&isText](const Line &line) {
        if (line.index > 0)
            return Line{line.block, line.index - 1};
        const QTextBlock previous = line.block.previous();
        if (!isText(previous) || line.block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            return Line{};
        return Line{previous, previous.layout()->lineCount() - 1};
    };
    const auto textTop = [layout](const Line &line) {
        return layout->blockBoundingRect(line.block).top() + line.block.layout()->lineAt(line.index).y();
    };
    Line from{document.begin(), 1}; // lines before it are settled
    for (int round = 0; round < 10000 && from.block.isValid(); ++round) {
        document.pageCount(); // lays the whole document out; Qt lays out lazily
        Line first;
        qreal pageTop = 0;
        qreal over = 0; // how far the line's room begins below the page's top
        for (QTextBlock b = from.block; b.isValid() && !first.block.isValid(); b = b.next()) {
            if (!isText(b))
                continue;
            for (int i = b == from.block ? from.index : 0; i < b.layout()->lineCount(); ++i) {
                const Line line{b, i};
                const Line before = lineBefore(line);
                if (!before.block.isValid())
                    continue;
                const QTextLine text = b.layout()->lineAt(i);
                const qreal top = lineRoom(*layout, b, text, scale).top;
                const qreal page = std::floor((textTop(line) + text.height() / 2) / pageHeight) * pageHeight;
                // The line before (its middle: a fixed line may reach above its room) lies on a page before.
                const QTextLine previous = before.block.layout()->lineAt(before.index);
                if (page > 0 && top > page + 0.01 && textTop(before) + previous.height() / 2 < page) {
                    first = line;
                    pageTop = page;
                    over = top - page;
                    break;
                }
            }
        }
        if (!first.block.isValid())
            return;
        const Line before = lineBefore(first);
        const LineRoom room = lineRoom(*layout, before.block, before.block.layout()->lineAt(before.index), scale);
        // Only a line that steps by a multiple of its font's line has its room below its text.
        const int type = before.block.blockFormat().lineHeightType();
        const qreal carried = type == QTextBlockFormat::ProportionalHeight || type == QTextBlockFormat::SingleHeight
                                  ? std::clamp(room.top + room.height - pageTop, qreal(0), over)
                                  : 0;
        // Where the paragraphs are parted, taken before the edits drop the layout.
        const int firstStart = first.block.position() + first.block.layout()->lineAt(first.index).textStart();
        const int beforeStart = before.block.position() + before.block.layout()->lineAt(before.index).textStart();
        QTextCursor edit(&document);
        edit.beginEditBlock();
        if (first.index == 0 && over - carried > 0.01) {
            QTextBlockFormat f = first.block.blockFormat();
            f.setTopMargin(std::max<qreal>(0, f.topMargin() - (over - carried) / scale));
            QTextCursor(first.block).setBlockFormat(f);
        }
        QTextBlock next = first.block;
        if (carried > 0.01 && room.font > 0) {
            if (first.index > 0)
                next = partParagraph(document, firstStart);
            QTextBlock alone = first.index > 0 ? next.previous() : before.block;
            if (before.index > 0)
                alone = partParagraph(document, beforeStart);
            // The room ends a 64th of a dot (Qt's unit) above the page's top, so that rounding keeps it there.
            QTextBlockFormat f = alone.blockFormat();
            f.setLineHeight(100 * (pageTop - room.top - 1.0 / 64) / room.font, QTextBlockFormat::ProportionalHeight);
            QTextCursor(alone).setBlockFormat(f);
        }
        edit.endEditBlock();
        from = {next, first.index == 0 || next != first.block ? 1 : first.index + 1};
    }
}

// A tab whose stop lies beyond the end of its line begins the next line in Word and LibreOffice; Qt lets it
// run over the end and wraps only what follows it. Such a tab gets a line break before it.
void breakOverflowingTabs(QTextDocument &document)
{
    document.pageCount(); // lays the whole document out; Qt lays out lazily
    QList<int> breaks;    // positions in the document, ascending
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        if (!text.contains(QLatin1Char('\t')))
            continue;
        const QTextLayout *lines = b.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            // The last character of a line that ends in such a tab (Qt's x stops at the line's end); a tab that
            // begins its line stays there.
            const int last = line.textStart() + line.textLength() - 1;
            if (last > line.textStart() && text.at(last) == QLatin1Char('\t') &&
                line.cursorToX(last + 1) >= line.x() + line.width() - 0.01)
                breaks << b.position() + last;
        }
    }
    if (breaks.isEmpty())
        return;
    QTextCursor edit(&document);
    edit.beginEditBlock();
    for (auto it = breaks.crbegin(); it != breaks.crend(); ++it) {
        QTextCursor cursor(&document);
        cursor.setPosition(*it);
        cursor.insertText(QString(QChar::LineSeparator));
    }
    edit.endEditBlock();
}

// Where the layout breaks a row longer than a page at boundary (a page's end), the cells' frame stays
// open there; a word processor closes it with a line below the last text above the break and opens the
// next page with one. In document coordinates; width: the text area's, scale: device dots per document
// pixel.
struct RowBreak
{
    qreal left = 0;
    qreal right = 0;
    qreal textEnd = 0; // the end of the cells above the break: their last line and their padding
    qreal width = 0;   // of the line
    QBrush brush;
};

QList<RowBreak> rowBreaks(const QTextDocument &document, qreal width, qreal boundary, qreal scale)
{
    QList<RowBreak> breaks;
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        const QRectF box = layout->frameBoundingRect(frame);
        if (!table || box.top() >= boundary || box.bottom() <= boundary)
            continue;
        // The frame's box has the table's width but lies where its first cell's text begins.
        const QTextTableFormat format = table->format();
        const qreal space = width - box.width();
        const qreal left = format.alignment() & Qt::AlignHCenter ? space / 2
                           : format.alignment() & Qt::AlignRight ? space - format.rightMargin() * scale
                                                                 : format.leftMargin() * scale;
        // A table reaching into the left margin (as Word's reach by their cells' padding) has a box narrower
        // by that much.
        const qreal right = left + box.width() - std::min<qreal>(0, format.leftMargin()) * scale;
        RowBreak cut{left, right, std::numeric_limits<qreal>::lowest(), 0, QBrush(Qt::black)};
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                const QTextBlock first = cell.firstCursorPosition().block();
                const QTextBlock last = cell.lastCursorPosition().block();
                if (layout->blockBoundingRect(first).top() >= boundary ||
                    layout->blockBoundingRect(last).bottom() <= boundary)
                    continue;
                const QTextTableCellFormat f = cell.format().toTableCellFormat();
                for (QTextBlock b = first; b.isValid(); b = b.next()) {
                    const qreal top = layout->blockBoundingRect(b).top();
                    const QTextLayout *lines = b.layout();
                    for (int i = 0; i < lines->lineCount(); ++i) {
                        const qreal bottom = top + lines->lineAt(i).y() + lines->lineAt(i).height();
                        if (bottom <= boundary)
                            cut.textEnd = std::max(cut.textEnd, bottom + f.bottomPadding() * scale);
                    }
                    if (b == last)
                        break;
                }
                if (f.bottomBorder() * scale > cut.width) {
                    cut.width = f.bottomBorder() * scale;
                    cut.brush = f.bottomBorderBrush();
                }
            }
        }
        if (cut.width > 0 && cut.textEnd > box.top())
            breaks << cut;
    }
    return breaks;
}

} // namespace

TextPaginator::TextPaginator(const QTextDocument &document, const PageGeometry &geometry, const QMargins &margins)
    : m_geometry(geometry),
      m_textArea(margins.left(), margins.top(), geometry.paper.width() - margins.left() - margins.right(),
                 geometry.paper.height() - margins.top() - margins.bottom())
{
    if (geometry.dpiX < 1 || geometry.dpiY < 1 || m_textArea.width() < 1 || m_textArea.height() < 1)
        throw AppException(QStringLiteral("Die Seite des Druckers lässt keinen Platz für Text."));
    m_device = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
    m_device->setDotsPerMeterX(dotsPerMeter(geometry.dpiX));
    m_device->setDotsPerMeterY(dotsPerMeter(geometry.dpiY));
    // A copy without a page size is not laid out while it is prepared; setting the page size lays it out
    // once.
    m_document.reset(document.clone());
    m_document->setPageSize(QSizeF(0, 0));
    scaleIndents(*m_document, qreal(geometry.dpiX) / RtfReader::documentDpi());
    MatchLineHeights(*m_document, *m_device);
    respace(m_document->rootFrame()->begin(), m_document->rootFrame()->end(), nullptr,
            m_document->rootFrame()->frameFormat().boolProperty(RtfReader::kCollapsedSpacing),
            qreal(geometry.dpiY) / RtfReader::documentDpi());
    m_document->documentLayout()->setPaintDevice(m_device.get());
    m_document->setDocumentMargin(0);
    // The layout drops the space before the first paragraph too.
    QTextFrameFormat root = m_document->rootFrame()->frameFormat();
    root.setTopMargin(m_document->begin().blockFormat().topMargin());
    m_document->rootFrame()->setFrameFormat(root);
    const qreal pageHeight = m_textArea.height();
    const qreal scale = qreal(geometry.dpiY) / RtfReader::documentDpi();
    m_document->setPageSize(m_textArea.size());
    breakOverflowingTabs(*m_document);
    settlePageTops(*m_document, pageHeight, scale);
    // Copies of the document as laid out so far, for the table splits.
    const auto prepared = [this] {
        std::unique_ptr<QTextDocument> copy(m_document->clone());
        copy->setPageSize(QSizeF(0, 0));
        copy->documentLayout()->setPaintDevice(m_device.get());
        return copy;
    };
    const auto splitTables = [&] {
        // All splits are worked out from this layout and made in one go; the layout of the result confirms
        // them (were it to differ, they are made one by one, each from the layout after the one before).
        SplitPlan plan = planSplits(*m_document, nullptr, pageHeight, scale);
        if (plan.table < 0)
            return;
        // Rows that run over a page's end give no measure in that layout; a layout without pages has them all.
        {
            const std::unique_ptr<QTextDocument> whole = prepared();
            whole->setTextWidth(m_textArea.width());
            plan = planSplits(*m_document, whole.get(), pageHeight, scale);
        }
        std::unique_ptr<QTextDocument> split = prepared();
        const QList<QTextTable *> made = applySplits(*split, plan, scale);
        split->setPageSize(m_textArea.size());
        const PlanCheck check = checkPlan(*split, plan, made, pageHeight, scale);
        // Where the layout's page breaks leave a page empty, rows running over a page's end are the lesser
        // evil.
        if (check == PlanCheck::EmptyPage)
            return;
        if (check == PlanCheck::Fails) {
            split = prepared();
            split->setPageSize(m_textArea.size());
        }
        int moves = 0;
        while (moves < 10000 && moveFirstCutRow(*split, pageHeight, scale))
            ++moves;
        if (!hasEmptyPage(*split, pageHeight))
            m_document = std::move(split);
    };
    splitTables();
    partParagraphsAtPageEnds(*m_document, pageHeight);
}

TextPaginator::~TextPaginator() = default;

int TextPaginator::pageCount() const
{
    return m_document->pageCount();
}

void TextPaginator::drawPage(QPainter &painter, int index) const
{
    if (index < 0 || index >= pageCount())
        return;
    const qreal height = m_textArea.height();
    painter.save();
    painter.translate(m_textArea.left(), m_textArea.top() - index * height);
    QAbstractTextDocumentLayout::PaintContext context;
    // Only the page's band of the document; sideways, tables may reach into the margins as they do in
    // the word processor.
    context.clip = QRectF(-m_textArea.left(), index * height, m_geometry.paper.width(), height);
    const qreal scale = qreal(m_geometry.dpiY) / RtfReader::documentDpi();
    const QList<RowBreak> below = rowBreaks(*m_document, m_textArea.width(), (index + 1) * height, scale);
    const QList<RowBreak> above =
        index > 0 ? rowBreaks(*m_document, m_textArea.width(), index * height, scale) : QList<RowBreak>();
    // Lines the break cuts through show on the next page only.
    for (const RowBreak &cut : below)
        context.clip.setBottom(std::min(context.clip.bottom(), cut.textEnd + cut.width));
    painter.setClipRect(context.clip);
    // Qt draws a line that begins right at the clip's lower edge: the first line of a paragraph that begins on
    // this page and that the layout pushed onto the next one would stand below the text here, clipped, but in a
    // PDF as text. The layout places lines in 64ths of a dot.
    context.clip.setBottom(context.clip.bottom() - 0.5);
    m_document->documentLayout()->draw(&painter, context);
    for (const RowBreak &cut : below)
        painter.fillRect(QRectF(cut.left, cut.textEnd, cut.right - cut.left, cut.width), cut.brush);
    for (const RowBreak &cut : above)
        painter.fillRect(QRectF(cut.left, index * height, cut.right - cut.left, cut.width), cut.brush);
    painter.restore();
}
