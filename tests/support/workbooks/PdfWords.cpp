/*
 * Reads word boxes from pdftotext's -bbox HTML and groups them into lines. pdfWords scans page and
 * word tags in order and gives each word the current page number and page height. pdfLines sorts
 * words by page and bottom edge, starts a new line when a word's bottom lies more than 3 below the
 * line's first bottom, then orders each line from left to right.
 */
#include "PdfWords.h"

#include <QProcess>
#include <QRegularExpression>
#include <algorithm>

QList<PdfWord> pdfWords(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // If pdftotext does not start or does not finish within a minute, the list is empty.
    if (!p.waitForFinished(60000))
        return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression item(
        QStringLiteral("<page width=\"[0-9.]+\" height=\"([0-9.]+)\"|<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                       "xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    int page = 0;
    qreal height = 0;
    for (const QRegularExpressionMatch &m : item.globalMatch(html)) {
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            // Pages count from 1; words before any page tag would carry page 0.
            ++page;
            height = m.captured(1).toDouble();
            continue;
        }
        words.append({page, height,
                      QRectF(QPointF(m.captured(2).toDouble(), m.captured(3).toDouble()),
                             QPointF(m.captured(4).toDouble(), m.captured(5).toDouble())),
                      m.captured(6)});
    }
    return words;
}

QList<PdfWord> wordsOf(const QList<PdfWord> &words, const QString &text)
{
    QList<PdfWord> found;
    for (const PdfWord &w : words)
        if (w.text == text)
            found << w;
    return found;
}

QList<PdfLine> pdfLines(QList<PdfWord> words)
{
    std::stable_sort(words.begin(), words.end(), [](const PdfWord &a, const PdfWord &b) {
        return a.page != b.page ? a.page < b.page : a.box.bottom() < b.box.bottom();
    });
    QList<PdfLine> lines;
    for (const PdfWord &w : std::as_const(words)) {
        // Example: bottoms 100, 102.5 and 104: 102.5 joins the line at 100, and 104 starts a new
        // one, because the line keeps its first word's bottom.
        if (lines.isEmpty() || lines.last().page != w.page || w.box.bottom() - lines.last().bottom > 3)
            lines.append({w.page, w.box.bottom(), {}});
        lines.last().words << w;
    }
    for (PdfLine &line : lines)
        std::stable_sort(line.words.begin(), line.words.end(),
                         [](const PdfWord &a, const PdfWord &b) { return a.box.left() < b.box.left(); });
    return lines;
}

QString text(const PdfLine &line)
{
    QStringList words;
    for (const PdfWord &w : line.words)
        words << w.text;
    return words.join(QLatin1Char(' '));
}
