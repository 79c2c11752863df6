#include "TextPaginator.h"

#include "LineHeights.h"
#include "ParagraphBreaks.h"
#include "ParagraphSpacing.h"
#include "RtfReader.h"
#include "TabLeaders.h"
#include "TableSplits.h"
#include "platform/AppException.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

namespace {

constexpr int kMostPages = 500;

int dotsPerMeter(int dpi)
{
    return qRound(dpi / 0.0254);
}

// Qt draws every line of the paragraphs that reach into the clip whose top lies above the clip's bottom and whose
// bottom lies below its top, in a PDF as text even where the painter clips it. A line of fixed height has its text
// reach above its room, by up to a line; the line belongs to the page of its middle. The band of the page between
// top and bottom narrows to leave out the lines of the pages before and after it.
void narrowToPage(const QTextDocument &document, qreal top, qreal bottom, QRectF &clip)
{
    const QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        const QRectF box = layout->blockBoundingRect(b);
        if (box.bottom() < top - box.height() || box.top() > bottom + box.height())
            continue;
        const QTextLayout *lines = b.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const qreal y = box.top() + line.y();
            const qreal middle = y + line.height() / 2;
            // A line taller than a page (a picture) shows on every page it reaches.
            if (line.height() >= bottom - top)
                continue;
            if (middle < top && y + line.height() >= clip.top())
                clip.setTop(y + line.height() + 0.5);
            else if (middle >= bottom && y <= clip.bottom())
                clip.setBottom(y - 0.5);
        }
    }
}

// Qt's clone drops the formats of an empty first paragraph (a placeholder, or a template's first empty line): the
// copy gets them again.
std::unique_ptr<QTextDocument> copyOf(const QTextDocument &document)
{
    std::unique_ptr<QTextDocument> copy(document.clone());
    QTextCursor first(copy.get());
    first.setBlockFormat(document.begin().blockFormat());
    first.setBlockCharFormat(document.begin().charFormat());
    return copy;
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
    m_document = copyOf(document);
    m_document->setPageSize(QSizeF(0, 0));
    Pagination::scaleIndents(*m_document, qreal(geometry.dpiX) / RtfReader::documentDpi());
    MatchLineHeights(*m_document, *m_device);
    Pagination::respace(m_document->rootFrame()->begin(), m_document->rootFrame()->end(), nullptr,
                        m_document->rootFrame()->frameFormat().boolProperty(RtfReader::kCollapsedSpacing),
                        qreal(geometry.dpiY) / RtfReader::documentDpi());
    m_document->documentLayout()->setPaintDevice(m_device.get());
    m_document->setDocumentMargin(0);
    // The layout drops the space before the first paragraph too; it keeps it after a block, and one of no height
    // stands before the first. (A margin of the document's frame would begin every page.)
    if (m_document->begin().blockFormat().topMargin() > 0) {
        QTextCursor start(m_document.get());
        QTextBlockFormat none;
        none.setLineHeight(1.0 / 64, QTextBlockFormat::FixedHeight);
        start.insertBlock(start.blockFormat(), start.blockCharFormat());
        QTextCursor first(m_document->begin());
        first.setBlockFormat(none);
        first.setBlockCharFormat(Pagination::placeholderFormat());
    }
    const qreal pageHeight = m_textArea.height();
    const qreal scale = qreal(geometry.dpiY) / RtfReader::documentDpi();
    m_document->setPageSize(m_textArea.size());
    // A report is a few pages; a template that gives far more (giant letters, endless rows) is refused before the
    // passes below, whose work grows with the pages.
    if (m_document->pageCount() > kMostPages)
        throw AppException(QStringLiteral("Die Vorlage ergibt mehr als %1 Seiten; so lange Berichte werden nicht "
                                          "gedruckt. Bitte prüfen Sie die Vorlage.")
                               .arg(kMostPages));
    Pagination::breakOverflowingTabs(*m_document);
    Pagination::settlePages(*m_document, pageHeight, scale);
    // Copies of the document as laid out so far, for the table splits.
    const auto prepared = [this] {
        std::unique_ptr<QTextDocument> copy = copyOf(*m_document);
        copy->setPageSize(QSizeF(0, 0));
        copy->documentLayout()->setPaintDevice(m_device.get());
        return copy;
    };
    if (std::unique_ptr<QTextDocument> split = Pagination::splitTables(*m_document, prepared, m_textArea.size(), scale))
        m_document = std::move(split);
    // Lines moved after a table may let a later table run over a page's end.
    if (Pagination::settleAfterTables(*m_document, pageHeight, scale)) {
        if (std::unique_ptr<QTextDocument> split =
                Pagination::splitTables(*m_document, prepared, m_textArea.size(), scale))
            m_document = std::move(split);
    }
    Pagination::partParagraphsAtPageEnds(*m_document, pageHeight);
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
    const QList<Pagination::RowBreak> below =
        Pagination::rowBreaks(*m_document, m_textArea.width(), (index + 1) * height, scale);
    const QList<Pagination::RowBreak> above =
        index > 0 ? Pagination::rowBreaks(*m_document, m_textArea.width(), index * height, scale)
                  : QList<Pagination::RowBreak>();
    // Lines the break cuts through show on the next page only.
    for (const Pagination::RowBreak &cut : below)
        context.clip.setBottom(std::min(context.clip.bottom(), cut.textEnd + cut.width));
    painter.setClipRect(context.clip);
    // Qt draws a line that begins right at the clip's lower edge: the first line of a paragraph that begins on
    // this page and that the layout pushed onto the next one would stand below the text here, clipped, but in a
    // PDF as text. The layout places lines in 64ths of a dot.
    context.clip.setBottom(context.clip.bottom() - 0.5);
    narrowToPage(*m_document, index * height, (index + 1) * height, context.clip);
    m_document->documentLayout()->draw(&painter, context);
    Pagination::drawTabLeaders(painter, *m_document, *m_device, context.clip, scale);
    for (const Pagination::RowBreak &cut : below)
        painter.fillRect(QRectF(cut.left, cut.textEnd, cut.right - cut.left, cut.width), cut.brush);
    for (const Pagination::RowBreak &cut : above)
        painter.fillRect(QRectF(cut.left, index * height, cut.right - cut.left, cut.width), cut.brush);
    painter.restore();
}
