#pragma once

#include "platform/rtf/RtfReader.h"
#include "platform/rtf/TextPaginator.h"

#include <QDialog>
#include <functional>
#include <memory>

class PagePreview;
class QAction;
class QLabel;
class QMenuBar;
class QPrinter;
class QTextDocument;
class QToolBar;

// The modal print preview of the report: holds the rich text, lays it out on pages of the current
// printer, shows them at page width or two whole pages side by side, and prints them.
class TrtfPreview final : public QDialog
{
    Q_OBJECT
public:
    // The print dialog as a seam: true when the user confirmed printing to the printer it set up.
    using PrintDialog = std::function<bool(QPrinter &printer, QWidget *parent)>;

    explicit TrtfPreview(QWidget *parent = nullptr);
    ~TrtfPreview() override;

    // Loads a rich-text entry of the configuration archive, replacing the document. Throws when the
    // entry is missing, empty or unreadable.
    void LoadTemplate(const QString &entry);
    // What the loaded template holds that the preview does not show.
    const RtfReader::Result &templateOmissions() const { return m_omissions; }
    // Replaces every occurrence of the placeholder (any case, also inside words) by the text.
    void ReplacePlaceholder(const QString &placeholder, const QString &text);

    // Lays the pages out for the current printer, as showing the window does; throws when that fails.
    void FormShow();
    // FormShow, then the modal showing; the layout's error ends it before the window appears.
    int showModal();

    void btnPagewidthClick();
    void btnFullpageClick();
    void btnPrintClick();
    void btnCloseClick();

    QTextDocument *redt1() const { return m_document.get(); }
    QPrinter &printer() { return *m_printer; }
    void setPrintDialog(PrintDialog dialog) { m_printDialog = std::move(dialog); }
    const TextPaginator *pages() const { return m_pages.get(); }

    // The page of a printer: resolution, paper and its unprintable offsets, in device dots.
    static PageGeometry printerGeometry(const QPrinter &printer);
    // The report's margins on such a page: at least 0.9 inch left and 0.5 inch on the other sides, and
    // never less than the printer's own offset.
    static QMargins pageMargins(const PageGeometry &geometry);

    QToolBar *tlb1;
    QAction *btnClose;
    QAction *btnPrint;
    QAction *btnPagewidth;
    QAction *btnFullpage;
    PagePreview *prv1;
    QLabel *pnl1;
    QMenuBar *mm1;

private:
    void prv1ScrollHint();
    void printPages();

    std::unique_ptr<QTextDocument> m_document;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<TextPaginator> m_pages;
    RtfReader::Result m_omissions;
    PrintDialog m_printDialog;
};
