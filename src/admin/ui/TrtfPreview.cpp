/*
 * Shows an RTF report template from the configuration archive as a paged print preview and prints
 * it. The caller loads a template with LoadTemplate, fills placeholders in the shared
 * QTextDocument, then calls showModal. Its FormShow lays the document out into pages for the
 * printer's current paper and gives the preview widget a callback that draws them. Printing asks
 * through the print dialog, lays the pages out again for the chosen printer and draws each page
 * through the same paginator. The toolbar and menu pictures are painted in code.
 */
#include "TrtfPreview.h"

#include "admin/ExchangeFileDialog.h"
#include "foundation/Messages.h"
#include "foundation/RunContext.h"
#include "foundation/SaveTarget.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/AppException.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/TextReplace.h"
#include "platform/ui/PagePreview.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The four pictures of the toolbar and menu, 24 x 24: 0 page width, 1 full page, 2 print, 3 leave.
QIcon picture(int index)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    // Draws a white page with a line of text every 3 pixels, then restores the dark pen for the
    // next shape.
    const auto page = [&p](const QRectF &r) {
        p.setBrush(Qt::white);
        p.drawRect(r);
        p.setPen(QPen(QColor(0x70, 0x90, 0xc0), 1));
        for (qreal y = r.top() + 3; y < r.bottom() - 2; y += 3)
            p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    };
    switch (index) {
    case 0: {
        page(QRectF(5.5, 2.5, 13, 19));
        p.setPen(QPen(QColor(0x10, 0x60, 0x10), 2));
        p.drawLine(QPointF(1, 12), QPointF(23, 12));
        QPainterPath heads;
        heads.addPolygon(QPolygonF({QPointF(1, 12), QPointF(5, 8), QPointF(5, 16), QPointF(1, 12)}));
        heads.addPolygon(QPolygonF({QPointF(23, 12), QPointF(19, 8), QPointF(19, 16), QPointF(23, 12)}));
        p.fillPath(heads, QColor(0x10, 0x60, 0x10));
        break;
    }
    case 1:
        page(QRectF(1.5, 4.5, 10, 15));
        page(QRectF(12.5, 4.5, 10, 15));
        break;
    case 2:
        page(QRectF(6.5, 1.5, 11, 9));
        p.setBrush(QColor(0x90, 0x90, 0x98));
        p.drawRoundedRect(QRectF(2.5, 9.5, 19, 9), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 15.5, 11, 7));
        p.setBrush(QColor(0x20, 0xb0, 0x20));
        p.drawEllipse(QRectF(17, 11, 2.5, 2.5));
        break;
    // Any index other than 0, 1 or 2 gives the leave picture.
    default:
        p.setBrush(QColor(0xb0, 0x80, 0x50));
        p.drawRect(QRectF(12.5, 2.5, 9, 19));
        p.setPen(QPen(QColor(0xa0, 0x10, 0x10), 2.5));
        p.drawLine(QPointF(13, 12), QPointF(3, 12));
        p.drawLine(QPointF(3, 12), QPointF(8, 7));
        p.drawLine(QPointF(3, 12), QPointF(8, 17));
        break;
    }
    return QIcon(pixmap);
}

int dots(qreal points, int dpi)
{
    // Converts points, which are 1/72 inch, to dots: 18 pt at 600 dpi is 18 * 600 / 72 = 150 dots,
    // rounded to the nearest dot.
    return int(std::lround(points * dpi / 72.0));
}

bool showPrintDialog(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

// m_printDialog is a replaceable function; by default it runs a modal QPrintDialog and reports
// whether it was accepted.
TrtfPreview::TrtfPreview(QWidget *parent)
    : QDialog(parent), tlb1(new QToolBar(this)), prv1(new PagePreview(this)), pnl1(new QLabel(this)),
      mm1(new QMenuBar(this)), m_document(std::make_unique<QTextDocument>()),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)), m_printDialog(showPrintDialog)
{
    setObjectName(QStringLiteral("rtfPreview"));
    setWindowTitle(QStringLiteral("Druckvorschau"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    setFont(f);
    resize(580, 630);
    // The pages are drawn at the paper's corner; the margins are the report's own.
    m_printer->setFullPage(true);

    btnClose = new QAction(picture(3), QStringLiteral("&Zurück"), this);
    btnClose->setToolTip(QStringLiteral("Druckvorschau verlassen"));
    btnPrint = new QAction(picture(2), QStringLiteral("&Drucken"), this);
    btnPrint->setToolTip(QStringLiteral("Drucken"));
    btnPagewidth = new QAction(picture(0), QStringLiteral("Seitenbreite"), this);
    btnPagewidth->setToolTip(QStringLiteral("Auf Seitenbreite vergrößern"));
    btnFullpage = new QAction(picture(1), QStringLiteral("Ganze Seite"), this);
    btnFullpage->setToolTip(QStringLiteral("Ganze Seite darstellen"));

    tlb1->setObjectName(QStringLiteral("tlb1"));
    tlb1->setFixedHeight(35);
    tlb1->setIconSize(QSize(24, 24));
    tlb1->addAction(btnClose);
    tlb1->addAction(btnPrint);
    tlb1->addSeparator();
    tlb1->addAction(btnPagewidth);
    tlb1->addAction(btnFullpage);

    QMenu *file = mm1->addMenu(QStringLiteral("&Datei"));
    file->addAction(btnPrint);
    file->addSeparator();
    file->addAction(btnClose);

    prv1->setObjectName(QStringLiteral("prv1"));
    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->setFixedHeight(16);
    pnl1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(mm1);
    layout->addWidget(tlb1);
    layout->addWidget(prv1, 1);
    layout->addWidget(pnl1);

    connect(btnClose, &QAction::triggered, this, &TrtfPreview::btnCloseClick);
    connect(btnPrint, &QAction::triggered, this, &TrtfPreview::btnPrintClick);
    connect(btnPagewidth, &QAction::triggered, this, &TrtfPreview::btnPagewidthClick);
    connect(btnFullpage, &QAction::triggered, this, &TrtfPreview::btnFullpageClick);
    connect(prv1, &PagePreview::scrolled, this, &TrtfPreview::prv1ScrollHint);
}

TrtfPreview::~TrtfPreview() = default;

void TrtfPreview::LoadTemplate(const QString &entry)
{
    // Throws FileError when no configuration archive is open, or when the entry is missing or
    // empty.
    if (!ctx().configFS)
        throw FileError(QStringLiteral("Kein Konfigurationsarchiv geöffnet."));
    const QByteArray rtf = ctx().configFS->GetStream(entry);
    if (rtf.isEmpty())
        throw FileError(QStringLiteral("Die Vorlage \"%1\" fehlt im Konfigurationsarchiv.").arg(entry));
    // The reader fills m_document, and its return value is kept in m_omissions.
    m_omissions = RtfReader::read(rtf, *m_document);
}

void TrtfPreview::ReplacePlaceholder(const QString &placeholder, const QString &text)
{
    // Works on the document as it stands, so it belongs after LoadTemplate; the next FormShow lays
    // the changed text out anew.
    ReplaceInDocument(*m_document, placeholder, text);
}

PageGeometry TrtfPreview::printerGeometry(const QPrinter &printer)
{
    PageGeometry g;
    g.dpiX = printer.logicalDpiX();
    g.dpiY = printer.logicalDpiY();
    // The paper size is taken in device pixels. The offsets below are the printer's minimum
    // margins, converted from points to dots.
    g.paper = printer.paperRect(QPrinter::DevicePixel).toRect().size();
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Point);
    const QMarginsF offsets = layout.minimumMargins();
    g.offsets = QMargins(dots(offsets.left(), g.dpiX), dots(offsets.top(), g.dpiY), dots(offsets.right(), g.dpiX),
                         dots(offsets.bottom(), g.dpiY));
    return g;
}

QMargins TrtfPreview::pageMargins(const PageGeometry &g)
{
    const auto inch = [](double part, int dpi) { return int(std::lround(dpi * part)); };
    // The report margins are 0.9 inch on the left and 0.5 inch elsewhere, unless the unprintable
    // area is wider. At 600 dpi that gives 540 and 300 dots, but a top offset of 320 dots would
    // win over 300.
    return QMargins(std::max(inch(0.9, g.dpiX), g.offsets.left()), std::max(inch(0.5, g.dpiY), g.offsets.top()),
                    std::max(inch(0.5, g.dpiX), g.offsets.right()), std::max(inch(0.5, g.dpiY), g.offsets.bottom()));
}

void TrtfPreview::FormShow()
{
    const PageGeometry geometry = printerGeometry(*m_printer);
    // Each call builds a new paginator for the printer's current geometry.
    auto pages = std::make_unique<TextPaginator>(*m_document, geometry, pageMargins(geometry));
    // The callback holds a raw pointer. m_pages takes ownership only after setPages, so the
    // previous paginator is freed once the preview already draws through the new one.
    prv1->setPages(pages->pageCount(), geometry.paper,
                   [p = pages.get()](QPainter &painter, int index) { p->drawPage(painter, index); });
    m_pages = std::move(pages);
    // Each new layout resets the view to page width and refreshes the page label.
    prv1->setScaleMode(PagePreview::ScaleMode::PageWidth);
    prv1ScrollHint();
}

int TrtfPreview::showModal()
{
    FormShow();
    return exec();
}

void TrtfPreview::btnPagewidthClick()
{
    prv1->setScaleMode(PagePreview::ScaleMode::PageWidth);
}

void TrtfPreview::btnFullpageClick()
{
    // Full-page mode shows two pages side by side in one row.
    prv1->setColumnsAndRows(2, 1);
    prv1->setScaleMode(PagePreview::ScaleMode::ColumnsAndRows);
}

void TrtfPreview::btnPrintClick()
{
    // If the dialog is cancelled, nothing is printed.
    if (!m_printDialog(*m_printer, this))
        return;
    try {
        // Printing into a file writes where the print dialog's file name says.
        if (!m_printer->outputFileName().isEmpty())
            m_printer->setOutputFileName(SaveTargetPath(m_printer->outputFileName()));
        // The pages are laid out again because the dialog may have changed the printer, the paper
        // or the resolution.
        FormShow();
        printPages();
    } catch (const std::exception &e) {
        // A std::exception from the file path, the layout or the printing is shown as a message,
        // and the preview stays open.
        ShowError(QStringLiteral("Beim Drucken ist folgender Fehler aufgetreten:\r\n\n") + exchangeErrorText(e));
    }
}

void TrtfPreview::printPages()
{
    QPainter painter;
    if (!painter.begin(m_printer.get()))
        throw AppException(QStringLiteral("Der Drucker \"%1\" lässt sich nicht öffnen.").arg(m_printer->printerName()));
    for (int i = 0; i < m_pages->pageCount(); ++i) {
        // A new page is requested only between pages, never before the first. If the printer
        // refuses, the painter is ended before throwing so that the job is closed.
        if (i > 0 && !m_printer->newPage()) {
            painter.end();
            throw AppException(QStringLiteral("Der Drucker nimmt keine weitere Seite an."));
        }
        m_pages->drawPage(painter, i);
    }
    if (!painter.end())
        throw AppException(QStringLiteral("Der Druckauftrag ließ sich nicht abschließen."));
}

void TrtfPreview::btnCloseClick()
{
    // Leaving through Zurück makes exec return Accepted.
    done(QDialog::Accepted);
}

void TrtfPreview::prv1ScrollHint()
{
    // Shows the number of the first visible page, which is top row times columns plus one; with
    // two columns and top row 3 that is page 7.
    pnl1->setText(QStringLiteral(" Seite %1").arg(prv1->topRow() * prv1->columns() + 1));
}
