#include "TableSplits.h"

#include "ParagraphSpacing.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <cmath>

namespace Pagination {

namespace {

// The top of the first line and the bottom of the cells that begin in a row: the end of their last
// line, their padding and their border below it; textOnly: without the space after their last paragraph.
// scale: device dots per document pixel.
std::pair<qreal, qreal> rowExtent(const QTextDocument &document, QTextTable &table, int row, qreal scale,
                                  bool textOnly = false)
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
        const qreal below = textOnly ? format.doubleProperty(kSpaceBelowText) : 0;
        top = std::min(top, layout->blockBoundingRect(first).top());
        bottom = std::max(bottom, layout->blockBoundingRect(last).bottom() +
                                      (format.bottomPadding() + format.bottomBorder() - below) * scale);
    }
    return {top, bottom};
}

qreal rowTextBottom(const QTextDocument &document, QTextTable &table, int row, qreal scale)
{
    return rowExtent(document, table, row, scale, true).second;
}

// Whether each cell of the row begins and ends in it and holds one paragraph of one line.
bool sliceable(QTextTable &table, int row)
{
    for (int c = 0; c < table.columns(); ++c) {
        const QTextTableCell cell = table.cellAt(row, c);
        if (cell.row() != row || cell.rowSpan() != 1)
            return false;
        const QTextBlock first = cell.firstCursorPosition().block();
        if (first != cell.lastCursorPosition().block() || !first.layout() || first.layout()->lineCount() > 1)
            return false;
    }
    return true;
}

// In the cells' formats of a row sliced at a page's end.
constexpr int kKeptText = QTextFormat::UserProperty + 102;

// Moves rows from..end of the table into a new table that begins the next page, headed by copies of
// the table's heading rows. sliced: row from keeps its text on this page without the space after it,
// and the next page begins with an empty slice of the row (its cells' formats without their text), as
// LibreOffice splits a row whose text fits at a page's end but not the space after it.
QTextTable *moveRowsToNextPage(QTextTable &table, int from, qreal scale, bool sliced = false)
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
    // The blocks between the two tables take as little room as they can (a line height of 0 does not). They end
    // where the new table begins: within an edit block, the document does not know that table yet.
    for (QTextBlock b = table.lastCursorPosition().block().next(); b.isValid() && b.position() < next->firstPosition();
         b = b.next())
        QTextCursor(b).setBlockCharFormat(placeholderFormat());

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
            QTextTableCell cell = next->cellAt(target, c);
            QTextCursor into = cell.firstCursorPosition();
            if (sliced && r == from) {
                into.setBlockCharFormat(source.firstCursorPosition().block().charFormat());
            } else {
                QTextCursor range = source.firstCursorPosition();
                range.setPosition(source.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                into.insertFragment(range.selection());
            }
            QTextCursor(cell.firstCursorPosition()).setBlockFormat(source.firstCursorPosition().blockFormat());
            cell.setFormat(source.format());
        }
    }
    // A table whose lines are its cells' borders (as LibreOffice writes Word's and web editors' tables) has them
    // below each row only, the first row's excepted; the row that begins a page is closed above by the line of
    // the row before it, as in LibreOffice, at least a dot wide (a hairline would fade between two rows of dots).
    for (int c = 0; c < columns && headers == 0; ++c) {
        QTextTableCell cell = next->cellAt(0, c);
        QTextTableCellFormat f = cell.format().toTableCellFormat();
        if (cell.column() != c || f.topBorder() > 0)
            continue;
        const QTextTableCellFormat above = table.cellAt(sliced ? from : from - 1, c).format().toTableCellFormat();
        if (above.bottomBorder() <= 0 || above.bottomBorderStyle() == QTextFrameFormat::BorderStyle_None)
            continue;
        f.setTopBorder(std::max(above.bottomBorder(), 1 / scale));
        f.setTopBorderBrush(above.bottomBorderBrush());
        f.setTopBorderStyle(above.bottomBorderStyle());
        cell.setFormat(f);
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
    if (sliced) {
        for (int c = 0; c < columns; ++c) {
            QTextTableCell cell = table.cellAt(from, c);
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            f.setBottomPadding(f.bottomPadding() - f.doubleProperty(kSpaceBelowText));
            f.clearProperty(kSpaceBelowText);
            f.setProperty(kKeptText, true);
            cell.setFormat(f);
        }
        ++from;
    }
    if (from < rows)
        table.removeRows(from, rows - from);
    return next;
}

// A row ending within one and a half document pixels of a page's end counts as running over it: the table's
// outer border and the layout's rounding need that room; were they to reach the next page, its page break
// would leave that page empty. A table's last row needs none: no part of the table follows it.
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
int firstCutRow(QTextTable &table, const QList<std::pair<qreal, qreal>> &extents, int headers, qreal pageHeight,
                qreal slack, qreal *previousBottom)
{
    qreal previous =
        headers < extents.size() ? extents[std::max(0, headers)].second : std::numeric_limits<qreal>::lowest();
    for (int r = headers + 1; r < extents.size(); ++r) {
        const auto [top, bottom] = extents[r];
        if (top > bottom)
            continue; // every cell of the row began in a row above
        // A row sliced at a page's end ends there by its own measure.
        if (table.cellAt(r, 0).format().boolProperty(kKeptText)) {
            previous = bottom;
            continue;
        }
        // A row longer than a page would not fit on the next one either: it stays, broken by the layout.
        const bool fits = bottom - top < pageHeight - slack;
        const qreal room = r + 1 < extents.size() ? slack : 0;
        if (fits && pageOf(previous, pageHeight, slack) != pageOf(bottom, pageHeight, room)) {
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

// Whether row r keeps its text on the page of the row before it, sliced (see moveRowsToNextPage): its text
// ends there (text), only the space after it (down to bottom) does not; previous: the bottom of the row before.
// The text may come closer to the page's end than a whole row: a row whose lines are cells' borders has no
// outer border below it, only the layout's rounding.
bool textFits(QTextTable &table, int r, qreal text, qreal bottom, qreal previous, qreal pageHeight, qreal slack)
{
    return text < bottom && pageOf(text, pageHeight, slack / 6) == pageOf(previous, pageHeight, slack) &&
           sliceable(table, r);
}

// Whether row r, which runs over a page's end, keeps its text on the page, sliced. Qt stretches the row before
// one it moves to the next page (and centres that row's text in it), so row r's place comes from the two
// rows before that one: their spacing, alike for rows alike in their lead, and the heights of the rows.
bool keepsText(const QTextDocument &document, QTextTable &table, const QList<std::pair<qreal, qreal>> &extents, int r,
               int headers, qreal pageHeight, qreal scale)
{
    if (r - 3 < std::max(0, headers))
        return false;
    const QList<qreal> lead = rowLead(table, r);
    if (rowLead(table, r - 1) != lead || rowLead(table, r - 2) != lead)
        return false;
    const qreal slack = pageSlack(scale);
    const qreal gap = extents[r - 2].first - extents[r - 3].second;
    if (gap < 0 || pageOf(extents[r - 3].second, pageHeight, slack) != pageOf(extents[r - 1].first, pageHeight, slack))
        return false;
    const qreal previous = extents[r - 2].second + gap + (extents[r - 1].second - extents[r - 1].first);
    const qreal top = previous + gap;
    return textFits(table, r, top + rowTextBottom(document, table, r, scale) - extents[r].first,
                    top + extents[r].second - extents[r].first, previous, pageHeight, slack);
}

QList<std::pair<qreal, qreal>> rowExtents(const QTextDocument &document, QTextTable &table, qreal scale)
{
    QList<std::pair<qreal, qreal>> extents;
    extents.reserve(table.rows());
    for (int r = 0; r < table.rows(); ++r)
        extents << rowExtent(document, table, r, scale);
    return extents;
}

// The first row of a table of the root frame that runs over a page's end, with the table's row extents.
struct Cut
{
    QTextTable *table = nullptr;
    int index = -1; // of the table among the root frame's child frames
    int row = -1;
    qreal previousBottom = 0; // the bottom of the rows before it
    QList<std::pair<qreal, qreal>> extents;
};

Cut firstCut(const QTextDocument &document, qreal pageHeight, qreal scale)
{
    const QList<QTextFrame *> frames = document.rootFrame()->childFrames();
    for (int t = 0; t < frames.size(); ++t) {
        auto *table = qobject_cast<QTextTable *>(frames[t]);
        if (!table)
            continue;
        const int headers = table->format().headerRowCount();
        Cut cut{table, t, -1, 0, rowExtents(document, *table, scale)};
        cut.row = firstCutRow(*table, cut.extents, headers, pageHeight, pageSlack(scale), &cut.previousBottom);
        if (cut.row >= 0)
            cut.row = cutAboveMergedCells(*table, cut.extents, cut.row, headers, &cut.previousBottom);
        if (cut.row >= 0)
            return cut;
    }
    return {};
}

// Qt's layout lets a table row run over the end of a page, its lines going on on the next; a row that does not
// fit moves whole to the next page instead, unless it alone is longer than a page. Returns the table that begins
// the next page, null where no row runs over a page's end.
QTextTable *moveFirstCutRow(QTextDocument &document, qreal pageHeight, qreal scale)
{
    const Cut cut = firstCut(document, pageHeight, scale);
    if (!cut.table)
        return nullptr;
    const int headers = cut.table->format().headerRowCount();
    const bool sliced = keepsText(document, *cut.table, cut.extents, cut.row, headers, pageHeight, scale);
    // One edit block: the layout follows the changes once, not after each cell. It lays out only part of what
    // changed (the paragraphs after the new table would keep no lines): the rest is laid out again.
    QTextCursor edit(&document);
    edit.beginEditBlock();
    QTextTable *next = moveRowsToNextPage(*cut.table, cut.row, scale, sliced);
    edit.endEditBlock();
    const int from = cut.table->lastPosition();
    document.markContentsDirty(from, document.characterCount() - from);
    return next;
}

// The tables that continue a table on the next pages, worked out from one layout: each begins a page
// with the heading rows, the rows keep their heights and the spacing between them.
struct Continuation
{
    int page = 0;                        // where it begins
    int firstRow = 0;                    // the row of the original table it begins with
    bool sliced = false;                 // with an empty slice of that row, whose text stays above
    QList<std::pair<qreal, qreal>> rows; // the extents expected for its rows after the heading rows
};

struct SplitPlan
{
    int table = -1; // among the root frame's child frames
    QList<Continuation> continuations;
};

// Plans the splits of the first table with a row running over a page's end. The first split is the one the layout
// shows; the later ones are predicted from the rows' heights and the spacing between them in whole, the document
// laid out without pages, and from top, where the text of a continuation's first row after its heading rows begins
// below its page's top. The prediction stops before a row longer than a page.
SplitPlan planSplits(const QTextDocument &document, const QTextDocument &whole, qreal pageHeight, qreal scale,
                     qreal top)
{
    const Cut first = firstCut(document, pageHeight, scale);
    auto *unbroken = qobject_cast<QTextTable *>(whole.rootFrame()->childFrames().value(first.index));
    if (!first.table || !unbroken || unbroken->rows() != first.table->rows())
        return {};
    QTextTable &table = *first.table;
    const int headers = table.format().headerRowCount();
    const int rows = table.rows();
    bool measurable = headers >= 0 && headers < rows;
    for (int r = 0; r < rows && measurable; ++r)
        for (int c = 0; c < table.columns() && measurable; ++c)
            measurable = table.cellAt(r, c).rowSpan() == 1;
    if (!measurable)
        return {};
    const qreal slack = pageSlack(scale);
    const QList<std::pair<qreal, qreal>> natural = rowExtents(whole, *unbroken, scale);
    QList<qreal> heights(rows, -1);
    QList<qreal> textHeights(rows, -1); // without the space after the cells' text
    QList<qreal> gaps(rows, 0);
    for (int r = headers; r < rows; ++r) {
        const qreal height = natural[r].second - natural[r].first;
        heights[r] = height < pageHeight - slack ? height : -1;
        textHeights[r] = rowTextBottom(whole, *unbroken, r, scale) - natural[r].first;
        if (r > headers)
            gaps[r] = natural[r].first - natural[r - 1].second;
    }
    SplitPlan plan;
    plan.table = first.index;
    int cut = first.row;
    qreal previous = first.previousBottom;
    bool sliced = keepsText(document, table, first.extents, cut, headers, pageHeight, scale);
    while (cut >= 0) {
        Continuation next;
        next.page = int(std::floor(previous / pageHeight)) + 1;
        next.firstRow = cut;
        next.sliced = sliced;
        const int from = cut;
        cut = -1;
        if (heights[from] >= 0) {
            qreal bottom = next.page * pageHeight + top + heights[from];
            next.rows.append({bottom - heights[from], bottom});
            for (int r = from + 1; r < rows && heights[r] >= 0; ++r) {
                const qreal rowTop = bottom + gaps[r];
                const qreal room = r + 1 < rows ? slack : 0;
                if (pageOf(bottom, pageHeight, slack) != pageOf(rowTop + heights[r], pageHeight, room)) {
                    cut = r;
                    previous = bottom;
                    sliced =
                        textFits(table, r, rowTop + textHeights[r], rowTop + heights[r], bottom, pageHeight, slack);
                    break;
                }
                next.rows.append({rowTop, rowTop + heights[r]});
                bottom = rowTop + heights[r];
            }
        }
        plan.continuations << next;
    }
    return plan;
}

// Whether one of the first pages (all with pages < 0) is left empty.
bool hasEmptyPage(const QTextDocument &document, qreal pageHeight, int pages = -1)
{
    QList<bool> used(pages < 0 ? document.pageCount() : std::min(pages, document.pageCount()), false);
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b);
        if (r.height() < 1 || isPlaceholder(b))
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

// Lets the first part of a split table that begins after an empty page flow onto its page without a page break
// before it; false when there is none.
bool flowAfterEmptyPage(QTextDocument &document, qreal pageHeight)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table || !(table->format().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
            continue;
        const int page = int(std::floor(layout->frameBoundingRect(table).top() / pageHeight));
        if (page > 0 && hasEmptyPage(document, pageHeight, page)) {
            QTextTableFormat format = table->format();
            format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
            table->setFormat(format);
            return true;
        }
    }
    return false;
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
        table = moveRowsToNextPage(*table, from, scale, c.sliced);
        made << table;
        firstRow = c.firstRow;
    }
    return made;
}

// The text of a continuation's first row after its heading rows: where it begins in the document.
qreal firstRowTop(const QTextDocument &document, QTextTable &continuation, qreal scale)
{
    return rowExtent(document, continuation, std::min(continuation.format().headerRowCount(), continuation.rows() - 1),
                     scale)
        .first;
}

// Whether the continuations lie where the plan expects them.
bool planHolds(const QTextDocument &document, const SplitPlan &plan, const QList<QTextTable *> &made, qreal pageHeight,
               qreal scale)
{
    constexpr qreal tolerance = 0.01;
    for (int k = 0; k < made.size(); ++k) {
        QTextTable &table = *made[k];
        const Continuation &c = plan.continuations[k];
        if (int(std::floor(firstRowTop(document, table, scale) / pageHeight)) != c.page)
            return false;
        const int headers = std::min(table.format().headerRowCount(), table.rows());
        for (int i = 0; i < c.rows.size(); ++i) {
            if (headers + i >= table.rows())
                return false;
            const auto [top, bottom] = rowExtent(document, table, headers + i, scale);
            if (std::abs(top - c.rows[i].first) > tolerance || std::abs(bottom - c.rows[i].second) > tolerance)
                return false;
        }
    }
    return true;
}

} // namespace

std::unique_ptr<QTextDocument> splitTables(const QTextDocument &document, const PreparedCopy &prepared,
                                           const QSizeF &page, qreal scale)
{
    const qreal pageHeight = page.height();
    if (!firstCut(document, pageHeight, scale).table)
        return nullptr;
    std::unique_ptr<QTextDocument> split = prepared();
    split->setPageSize(page);
    // The first split is made as the layout shows it. Its part begins its page as the later parts of its table
    // will; these are planned from it and from the rows in a layout without pages, and made in one go where the
    // layout of the result confirms them (else one by one, each from the layout after the one before).
    int moves = 0;
    if (QTextTable *next = moveFirstCutRow(*split, pageHeight, scale)) {
        ++moves;
        const qreal top = firstRowTop(*split, *next, scale);
        const int nextPage = int(std::floor(top / pageHeight));
        if (!hasEmptyPage(*split, pageHeight, nextPage) && firstCut(*split, pageHeight, scale).table) {
            const std::unique_ptr<QTextDocument> whole = prepared();
            whole->setTextWidth(page.width());
            const SplitPlan plan = planSplits(document, *whole, pageHeight, scale, top - nextPage * pageHeight);
            if (plan.continuations.size() > 1) {
                std::unique_ptr<QTextDocument> planned = prepared();
                const QList<QTextTable *> made = applySplits(*planned, plan, scale);
                planned->setPageSize(page);
                if (planHolds(*planned, plan, made, pageHeight, scale))
                    split = std::move(planned);
            }
        }
    }
    while (moves < 10000 && moveFirstCutRow(*split, pageHeight, scale))
        ++moves;
    // Qt's layout takes a place within 1/128 of a page's height above its end for the next page (it rounds page
    // numbers to 64ths): after a part that ends there, the next part's page break moves it a page further and leaves
    // a page empty. That part flows onto its page instead.
    for (int rounds = 0; rounds < 1000 && hasEmptyPage(*split, pageHeight) && flowAfterEmptyPage(*split, pageHeight);
         ++rounds) {
        while (moves < 10000 && moveFirstCutRow(*split, pageHeight, scale))
            ++moves;
    }
    if (hasEmptyPage(*split, pageHeight))
        return nullptr;
    return split;
}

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

} // namespace Pagination
