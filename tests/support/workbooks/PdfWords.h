#pragma once

#include <QList>
#include <QRectF>
#include <QString>

// A word of a PDF as pdftotext finds it: its page (from 1) and the page's height, its box in points and its text.
struct PdfWord
{
    int page = 0;
    qreal pageHeight = 0;
    QRectF box;
    QString text;
};

// The words of the PDF in pdftotext's order; none when pdftotext fails.
QList<PdfWord> pdfWords(const QString &pdf);
// The words whose text is text.
QList<PdfWord> wordsOf(const QList<PdfWord> &words, const QString &text);

// The words of a PDF in lines: a line holds the words whose bottoms lie within 3 pt below its first word's,
// left to right (the cells of a table row make one line).
struct PdfLine
{
    int page = 0;
    qreal bottom = 0;
    QList<PdfWord> words;
};

QList<PdfLine> pdfLines(QList<PdfWord> words);
// The line's words, one blank between two.
QString text(const PdfLine &line);
