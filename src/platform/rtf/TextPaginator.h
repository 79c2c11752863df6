#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <memory>

class QImage;
class QPainter;
class QTextDocument;

// The page of a device, in its dots: resolution, paper size and the unprintable offsets on each side.
struct PageGeometry
{
    int dpiX = 300;
    int dpiY = 300;
    QSize paper{2480, 3507}; // A4 at 300 dpi
    QMargins offsets{100, 100, 100, 100};

    bool operator==(const PageGeometry &) const = default;
};

// Lays a text document out into pages of a device and draws them. The layout is made for the
// device's resolution: fonts take their size in points, the document's pixel lengths (indents,
// spacing, tab stops; RtfReader::documentDpi) grow with the resolution. A line never straddles two
// pages. Works on a copy: later changes of the document need a new paginator.
class TextPaginator
{
public:
    // margins: distances of the text area from the paper's edges, in device dots.
    TextPaginator(const QTextDocument &document, const PageGeometry &geometry, const QMargins &margins);
    ~TextPaginator();
    TextPaginator(const TextPaginator &) = delete;
    TextPaginator &operator=(const TextPaginator &) = delete;

    const PageGeometry &geometry() const { return m_geometry; }
    // The text area of every page, in dots from the paper's top left corner.
    QRect textArea() const { return m_textArea; }
    int pageCount() const;
    // Draws page index (0-based) with the painter's origin at the paper's top left corner and one unit
    // per device dot; draws nothing for an index out of range.
    void drawPage(QPainter &painter, int index) const;

private:
    PageGeometry m_geometry;
    QRect m_textArea;
    std::unique_ptr<QTextDocument> m_document;
    std::unique_ptr<QImage> m_device; // stands for the device's resolution during the layout
};
