// A report template as the preview and the printer take it: read, laid out into pages and drawn.
#include "FuzzSupport.h"
#include "platform/AppException.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/TextPaginator.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>

namespace {

// A printer's page at 300 dpi, drawn at a quarter of its size: the layout is the printer's, the picture small.
const PageGeometry kPrinter{300, 300, QSize(2480, 3508), QMargins(100, 100, 100, 100)};
const QMargins kMargins(270, 150, 150, 150);
constexpr qreal kDrawScale = 0.25;
// Enough pages to reach the breaks of tables and paragraphs that a short input makes.
constexpr int kMostPages = 30;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initApplication(argc, argv, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTextDocument document;
    try {
        RtfReader::read(Fuzz::bytes(data, size), document);
        const TextPaginator pages(document, kPrinter, kMargins);
        QImage picture((QSizeF(kPrinter.paper) * kDrawScale).toSize(), QImage::Format_RGB32);
        for (int i = 0; i < std::min(pages.pageCount(), kMostPages); ++i) {
            picture.fill(Qt::white);
            QPainter painter(&picture);
            painter.scale(kDrawScale, kDrawScale);
            pages.drawPage(painter, i);
        }
    } catch (const AppException &) {
        // Too deep, too many cells, or no room on the page: refused with a message.
    }
    return 0;
}
