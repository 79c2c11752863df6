#include "TextPaginator.h"

#include "AppException.h"
#include "RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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
    context.clip = QRectF(0, index * height, m_textArea.width(), height);
    painter.setClipRect(context.clip);
    m_document->documentLayout()->draw(&painter, context);
    painter.restore();
}
