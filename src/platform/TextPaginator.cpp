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

// The top of the first and the bottom of the last line of the cells that begin in a row.
std::pair<qreal, qreal> rowExtent(const QTextDocument &document, QTextTable &table, int row)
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
        top = std::min(top, layout->blockBoundingRect(first).top());
        bottom = std::max(bottom, layout->blockBoundingRect(last).bottom());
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
    QTextTable *next = cursor.insertTable(headers + rows - from, columns, table.format());
    // The block between the two tables holds the page break and takes no room.
    QTextCursor between(next->firstCursorPosition());
    between.movePosition(QTextCursor::PreviousBlock);
    QTextBlockFormat breakFormat;
    breakFormat.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    breakFormat.setLineHeight(0, QTextBlockFormat::FixedHeight);
    between.setBlockFormat(breakFormat);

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
bool moveFirstCutRow(QTextDocument &document, qreal pageHeight)
{
    const auto page = [pageHeight](qreal y) { return int(std::floor(y / pageHeight)); };
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        const int headers = table->format().headerRowCount();
        qreal previousBottom = rowExtent(document, *table, std::max(0, headers)).second;
        for (int r = headers + 1; r < table->rows(); ++r) {
            const auto [top, bottom] = rowExtent(document, *table, r);
            if (top > bottom)
                continue; // every cell of the row began in a row above
            if (page(previousBottom - 0.5) != page(bottom - 0.5)) {
                moveRowsToNextPage(*table, r);
                return true;
            }
            previousBottom = bottom;
        }
    }
    return false;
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
    m_document.reset(document.clone());
    scaleIndents(*m_document, qreal(geometry.dpiX) / RtfReader::documentDpi());
    m_document->documentLayout()->setPaintDevice(m_device.get());
    m_document->setDocumentMargin(0);
    m_document->setPageSize(m_textArea.size());
    for (int moves = 0; moves < 10000 && moveFirstCutRow(*m_document, m_textArea.height()); ++moves) {
    }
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
