#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <functional>

// Shows pages on a grey ground, in rows of one or more pages, scrolled vertically. The pages come
// from a drawing function, are drawn at the scale of the view and kept until the scale changes.
class PagePreview final : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class ScaleMode
    {
        PageWidth,      // one page per row, as wide as the view
        ColumnsAndRows, // columns() x rows() whole pages fill the view
    };
    // Draws page index with the painter's origin at the paper's top left corner, one unit per dot.
    using DrawPage = std::function<void(QPainter &painter, int index)>;

    explicit PagePreview(QWidget *parent = nullptr);
    ~PagePreview() override;

    // count pages of paperSize dots each; replaces the pages shown before.
    void setPages(int count, QSize paperSize, DrawPage draw);
    int pageCount() const { return m_count; }

    void setScaleMode(ScaleMode mode);
    ScaleMode scaleMode() const { return m_mode; }
    // Pages per row and rows per view of ColumnsAndRows (at least 1).
    void setColumnsAndRows(int columns, int rows);
    // Pages per row as shown: 1 with PageWidth.
    int columns() const;
    int rows() const { return m_rows; }

    // The first row of pages (from 0) whose band the top of the view lies in.
    int topRow() const;
    // Scrolls so that row heads the view.
    void scrollToRow(int row);
    // Display pixels per dot.
    double scale() const { return m_scale; }
    // The page as shown, at the current scale.
    QImage pageImage(int index);

signals:
    // The view moved or was laid out anew.
    void scrolled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    int rowCount() const;
    int rowHeight() const { return m_pageHeight + kGap; }

    static constexpr int kGap = 12;

    int m_count = 0;
    QSize m_paper;
    DrawPage m_draw;
    ScaleMode m_mode = ScaleMode::PageWidth;
    int m_columns = 1;
    int m_rows = 1;
    double m_scale = 1;
    int m_pageWidth = 0; // display pixels
    int m_pageHeight = 0;
    QHash<int, QImage> m_cache;
};
