#include "TextPaginator.h"

#include "AppException.h"
#include "RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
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
void moveRowsToNextPage(QTextTable &table, int from)
{
    const int headers = std::min(table.format().headerRowCount(), from);
    const int rows = table.rows();
    const int columns = table.columns();
    QTextCursor cursor = table.lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
    cursor.insertBlock();
    QTextTableFormat format = table.format();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextTable *next = cursor.insertTable(headers + rows - from, columns, format);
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
    table.removeRows(from, rows - from);
}

// Qt's layout lets a table row run over the end of a page, its lines going on on the next; a row
// that does not fit moves whole to the next page instead, unless it alone is longer than a page.
bool moveFirstCutRow(QTextDocument &document, qreal pageHeight, qreal scale)
{
    // A row ending within six document pixels of a page's end counts as running over it: the table's
    // outer border, the layout's rounding and the blocks between the table and the next one need that
    // room; were they to reach the next page, its page break would leave that page empty.
    const qreal slack = 6 * scale;
    const auto page = [pageHeight, slack](qreal y) { return int(std::floor((y + slack) / pageHeight)); };
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        const int headers = table->format().headerRowCount();
        qreal previousBottom = rowExtent(document, *table, std::max(0, headers), scale).second;
        for (int r = headers + 1; r < table->rows(); ++r) {
            const auto [top, bottom] = rowExtent(document, *table, r, scale);
            if (top > bottom)
                continue; // every cell of the row began in a row above
            if (page(previousBottom) != page(bottom)) {
                // One edit block: the layout follows the changes once, not after each cell.
                QTextCursor edit(&document);
                edit.beginEditBlock();
                moveRowsToNextPage(*table, r);
                edit.endEditBlock();
                // Space above the new table takes it to the top of the next page. (Page breaks would
                // count from where the layout believes the page ends, which a table's outer border
                // can pass, and leave a page empty.)
                return true;
            }
            previousBottom = bottom;
        }
    }
    return false;
}

bool hasEmptyPage(const QTextDocument &document, qreal pageHeight)
{
    QList<bool> used(document.pageCount(), false);
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b);
        if (r.height() < 1)
            continue;
        const int first = std::max(0, int(r.top() / pageHeight));
        const int last = std::min(int(used.size()) - 1, int((r.bottom() - 1) / pageHeight));
        for (int p = first; p <= last; ++p)
            used[p] = true;
    }
    return used.contains(false);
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
    const auto layOut = [&] {
        m_document.reset(document.clone());
        scaleIndents(*m_document, qreal(geometry.dpiX) / RtfReader::documentDpi());
        m_document->documentLayout()->setPaintDevice(m_device.get());
        m_document->setDocumentMargin(0);
        m_document->setPageSize(m_textArea.size());
    };
    layOut();
    const qreal scale = qreal(geometry.dpiY) / RtfReader::documentDpi();
    bool moved = false;
    for (int moves = 0; moves < 10000 && moveFirstCutRow(*m_document, m_textArea.height(), scale); ++moves)
        moved = true;
    // Where the layout's page breaks still leave a page empty, rows running over a page's end are the
    // lesser evil.
    if (moved && hasEmptyPage(*m_document, m_textArea.height()))
        layOut();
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
    painter.setClipRect(context.clip);
    m_document->documentLayout()->draw(&painter, context);
    painter.restore();
}
