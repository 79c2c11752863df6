/*
 * Lays out count pages of one paper size in a grid inside a vertically scrolled viewport, and
 * paints only the rows in view. Each setter stores its input and calls relayout. relayout derives
 * the display scale and the page size in pixels from the viewport, clears the image cache and
 * resets the scroll bar, keeping the same top row. paintEvent asks pageImage for each visible
 * page. pageImage draws a page through the caller's DrawPage once per layout and caches it by
 * index. Scrolling only repaints and emits scrolled.
 */
#include "PagePreview.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

PagePreview::PagePreview(QWidget *parent) : QAbstractScrollArea(parent)
{
    // There is no horizontal scrolling because relayout fits every row into the viewport width.
    // The vertical bar always shows, so the viewport width does not change when the content grows
    // past one screen.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // paintEvent fills the whole viewport itself.
    viewport()->setAutoFillBackground(false);
}

PagePreview::~PagePreview() = default;

void PagePreview::setPages(int count, QSize paperSize, DrawPage draw)
{
    // A negative count becomes 0, which relayout treats as nothing to show.
    m_count = std::max(0, count);
    m_paper = paperSize;
    m_draw = std::move(draw);
    relayout();
}

void PagePreview::setScaleMode(ScaleMode mode)
{
    m_mode = mode;
    relayout();
}

void PagePreview::setColumnsAndRows(int columns, int rows)
{
    m_columns = std::max(1, columns);
    m_rows = std::max(1, rows);
    relayout();
}

int PagePreview::columns() const
{
    return m_mode == ScaleMode::PageWidth ? 1 : m_columns;
}

int PagePreview::rowCount() const
{
    // Ceiling division: 5 pages in 2 columns give (5 + 2 - 1) / 2 = 3 rows.
    return (m_count + columns() - 1) / columns();
}

int PagePreview::topRow() const
{
    // rowHeight includes kGap, so it is positive even before the first layout; the check guards
    // the division.
    if (m_count == 0 || rowHeight() <= 0)
        return 0;
    return std::clamp(verticalScrollBar()->value() / rowHeight(), 0, rowCount() - 1);
}

void PagePreview::scrollToRow(int row)
{
    verticalScrollBar()->setValue(std::max(0, row) * rowHeight());
}

void PagePreview::relayout()
{
    // Taken before the page height changes, so the same row heads the view after a resize or a
    // mode change.
    const int row = topRow();
    // Cached images were drawn at the old scale.
    m_cache.clear();
    const QSize view = viewport()->size();
    if (m_count == 0 || m_paper.isEmpty() || view.isEmpty()) {
        m_scale = 1;
        m_pageWidth = m_pageHeight = 0;
    } else {
        const int cols = columns();
        // Pixels per dot that fit each column, after a gap before, between and after the columns.
        // For an 800 px view, 2 columns and paper 2480 dots wide: (800 - 36) / 4960 ≈ 0.154.
        const double byWidth = double(view.width() - (cols + 1) * kGap) / (cols * m_paper.width());
        const double byHeight = double(view.height() - (m_rows + 1) * kGap) / (m_rows * m_paper.height());
        // PageWidth fits the width alone and scrolls. ColumnsAndRows also fits m_rows rows into
        // the height. The 0.01 floor keeps a tiny or negative result usable.
        m_scale = std::max(0.01, m_mode == ScaleMode::PageWidth ? byWidth : std::min(byWidth, byHeight));
        m_pageWidth = std::max(1, int(std::lround(m_paper.width() * m_scale)));
        m_pageHeight = std::max(1, int(std::lround(m_paper.height() * m_scale)));
    }
    QScrollBar *bar = verticalScrollBar();
    // Content height is a top gap plus each row with the gap below it. The range lets the last row
    // scroll fully into view.
    const int content = kGap + rowCount() * rowHeight();
    bar->setRange(0, std::max(0, content - view.height()));
    bar->setPageStep(std::max(1, view.height()));
    // A wheel step moves a twentieth of a row.
    bar->setSingleStep(std::max(1, rowHeight() / 20));
    scrollToRow(row);
    viewport()->update();
    emit scrolled();
}

QImage PagePreview::pageImage(int index)
{
    // m_pageWidth is 0 while there is nothing to lay out.
    if (index < 0 || index >= m_count || m_pageWidth <= 0)
        return QImage();
    auto cached = m_cache.constFind(index);
    if (cached != m_cache.constEnd())
        return *cached;
    QImage image(m_pageWidth, m_pageHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (m_draw) {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        painter.scale(double(m_pageWidth) / m_paper.width(), double(m_pageHeight) / m_paper.height());
        m_draw(painter, index);
    }
    m_cache.insert(index, image);
    return image;
}

void PagePreview::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor(0x80, 0x80, 0x80));
    if (m_pageWidth <= 0)
        return;
    const int cols = columns();
    const int scroll = verticalScrollBar()->value();
    // Left margin that centres the row of pages horizontally.
    const int left = (viewport()->width() - cols * m_pageWidth - (cols - 1) * kGap) / 2;
    // Only rows that meet the viewport are painted, from the row under its top edge to the row
    // under its bottom edge.
    const int first = scroll / rowHeight();
    const int last = (scroll + viewport()->height()) / rowHeight();
    for (int row = first; row <= last && row < rowCount(); ++row) {
        const int top = kGap + row * rowHeight() - scroll;
        for (int col = 0; col < cols; ++col) {
            const int index = row * cols + col;
            if (index >= m_count)
                break;
            const QRect page(left + col * (m_pageWidth + kGap), top, m_pageWidth, m_pageHeight);
            // A dark band offset by 3 pixels is drawn first as the page's shadow.
            painter.fillRect(page.translated(3, 3), QColor(0x40, 0x40, 0x40));
            painter.drawImage(page.topLeft(), pageImage(index));
        }
    }
}

void PagePreview::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// Pages are placed from the scroll value at paint time, so the viewport is repainted rather than
// its pixels shifted.
void PagePreview::scrollContentsBy(int, int)
{
    viewport()->update();
    emit scrolled();
}
