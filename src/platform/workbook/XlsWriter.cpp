/*
 * Holds sheet content in sparse maps keyed by row and column, turns it into a BIFF8 stream through
 * Biff8::encodeWorkbook, wraps that in an OLE2 compound file with libgsf and saves it through
 * QSaveFile. Cell setters and range formatters check coordinates against the sheet limits before
 * touching the maps. Formatting a range creates blank cells, so formats stay on cells without a
 * value. Column widths are computed only when autoFitColumns is called, so it belongs after the
 * cells are written.
 */
#include "XlsWriter.h"

#include "XlsBiff8.h"

#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>
#include <mutex>

namespace {

void checkCell(int row, int column)
{
    if (row < 1 || row > XlsSheet::kMaxRows || column < 1 || column > XlsSheet::kMaxColumns)
        throw WorkbookError(QStringLiteral("Die Zelle in Zeile %1, Spalte %2 liegt außerhalb des Blatts "
                                           "(höchstens %3 Zeilen und %4 Spalten).")
                                .arg(row)
                                .arg(column)
                                .arg(XlsSheet::kMaxRows)
                                .arg(XlsSheet::kMaxColumns));
}

void checkRange(const XlsRange &r)
{
    // Both corners are checked before their order, so a corner outside the sheet reports the cell
    // error rather than the range error.
    checkCell(r.firstRow, r.firstColumn);
    checkCell(r.lastRow, r.lastColumn);
    if (r.firstRow > r.lastRow || r.firstColumn > r.lastColumn)
        throw WorkbookError(QStringLiteral("Ungültiger Zellbereich."));
}

// What a cell shows with the general number format, for the width fitting.
int shownLength(const XlsSheet::Cell &cell)
{
    if (cell.kind == XlsSheet::Cell::Kind::Number)
        return int(CellValue::ofNumber(cell.number).toText().size());
    // Text counts its longest line, so "ab\ncdef" gives 4.
    int longest = 0;
    for (const QStringView line : QStringView(cell.text).split(QLatin1Char('\n')))
        longest = std::max(longest, int(line.size()));
    return longest;
}

} // namespace

XlsRange XlsRange::fromA1(const QString &text)
{
    // Accepts up to three letters and seven digits without checking the sheet limits; checkRange
    // does that wherever the range is used.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*([A-Za-z]{1,3})(\d{1,7})(?::([A-Za-z]{1,3})(\d{1,7}))?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        throw WorkbookError(QStringLiteral("Ungültiger Zellbereich \"%1\".").arg(text));
    const auto column = [](const QString &letters) {
        int n = 0;
        for (const QChar c : letters)
            n = n * 26 + (c.toUpper().unicode() - 'A' + 1);
        return n;
    };
    XlsRange r;
    r.firstColumn = column(m.captured(1));
    r.firstRow = m.captured(2).toInt();
    r.lastColumn = m.captured(3).isEmpty() ? r.firstColumn : column(m.captured(3));
    r.lastRow = m.captured(4).isEmpty() ? r.firstRow : m.captured(4).toInt();
    // Corners in any order name the same rectangle.
    if (r.firstRow > r.lastRow)
        std::swap(r.firstRow, r.lastRow);
    if (r.firstColumn > r.lastColumn)
        std::swap(r.firstColumn, r.lastColumn);
    return r;
}

XlsSheet::XlsSheet(QString name) : m_name(std::move(name)) {}

XlsSheet::Cell &XlsSheet::at(int row, int column)
{
    checkCell(row, column);
    return m_rows[row][column];
}

void XlsSheet::setText(int row, int column, const QString &text)
{
    checkCell(row, column);
    // Empty text creates no cell; an existing cell turns Blank but keeps its bold, fill and
    // alignment.
    if (text.isEmpty()) {
        auto r = m_rows.find(row);
        if (r != m_rows.end()) {
            auto c = r->second.find(column);
            if (c != r->second.end()) {
                c->second.kind = Cell::Kind::Blank;
                c->second.text.clear();
            }
        }
        return;
    }
    Cell &cell = at(row, column);
    cell.kind = Cell::Kind::Text;
    cell.text = text;
}

void XlsSheet::setNumber(int row, int column, double value)
{
    // The check comes before at, so a rejected value leaves no cell behind.
    if (!std::isfinite(value))
        throw WorkbookError(QStringLiteral("Ungültige Zahl in Zeile %1, Spalte %2.").arg(row).arg(column));
    Cell &cell = at(row, column);
    cell.kind = Cell::Kind::Number;
    cell.text.clear();
    cell.number = value;
}

template <typename F> void XlsSheet::format(const XlsRange &range, F apply)
{
    checkRange(range);
    for (int r = range.firstRow; r <= range.lastRow; ++r) {
        // operator[] inserts missing rows and cells as Blank, which is how formats reach empty
        // cells.
        Row &row = m_rows[r];
        for (int c = range.firstColumn; c <= range.lastColumn; ++c)
            apply(row[c]);
    }
}

void XlsSheet::setBold(const XlsRange &range, bool bold)
{
    format(range, [bold](Cell &c) { c.bold = bold; });
}

void XlsSheet::setFillColor(const XlsRange &range, QRgb color)
{
    const int index = Biff8::paletteIndex(color);
    // A paletteIndex of 0 means the colour is not in the palette. The message drops alpha and pads
    // to six hex digits, so 0xFF00FF00 prints as 00ff00.
    if (index == 0)
        throw WorkbookError(
            QStringLiteral("Die Farbe %1 gehört nicht zur Standardpalette.")
                .arg(qRgb(qRed(color), qGreen(color), qBlue(color)) & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    format(range, [index](Cell &c) { c.fill = quint8(index); });
}

void XlsSheet::setHorizontalAlignment(const XlsRange &range, XlsAlign align)
{
    format(range, [align](Cell &c) { c.align = align; });
}

void XlsSheet::groupRows(int firstRow, int lastRow)
{
    // Column 1 only satisfies checkRange, so just the row bounds and order are checked.
    checkRange({firstRow, 1, lastRow, 1});
    for (int r = firstRow; r <= lastRow; ++r) {
        int &level = m_outline[r];
        // A new row starts at level 0, so the first call gives 1; an eighth call on the same rows
        // leaves it at 7.
        level = std::min(level + 1, 7);
    }
}

void XlsSheet::autoFitColumns()
{
    std::map<int, double> longest;
    for (const auto &[r, row] : m_rows) {
        for (const auto &[c, cell] : row) {
            // Blank cells, including those only formatted, do not widen a column.
            if (cell.kind == Cell::Kind::Blank)
                continue;
            // Bold letters are about a tenth wider.
            const double length = shownLength(cell) * (cell.bold ? 1.1 : 1.0);
            double &l = longest[c];
            l = std::max(l, length);
        }
    }
    for (const auto &[c, length] : longest)
        m_widths[c] = std::min(255 * 256, int(std::ceil((length + 1.0) * 256)));
}

int XlsSheet::columnWidth(int column) const
{
    const auto it = m_widths.find(column);
    return it == m_widths.end() ? 0 : it->second;
}

QRgb xlsPaletteColor(int colorIndex)
{
    // Shifts the 1-based colour number past the first eight file indices, so colour 1 is file
    // index 8 and 56 is 63, the range Cell::fill uses.
    return colorIndex >= 1 && colorIndex <= 56 ? Biff8::paletteColor(colorIndex + 7) : 0;
}

XlsSheet &XlsWorkbook::addSheet(const QString &name)
{
    static const QRegularExpression bad(QStringLiteral(R"([:\\/?*\[\]])"));
    if (name.isEmpty() || name.size() > 31 || name.contains(bad))
        throw WorkbookError(QStringLiteral("Ungültiger Blattname \"%1\".").arg(name));
    for (const XlsSheet &s : m_sheets)
        if (s.name().compare(name, Qt::CaseInsensitive) == 0)
            throw WorkbookError(QStringLiteral("Das Blatt \"%1\" gibt es schon.").arg(name));
    // The deque keeps earlier sheet references valid when a sheet is added.
    return m_sheets.emplace_back(name);
}

QByteArray XlsWorkbook::workbookStream() const
{
    return Biff8::encodeWorkbook(m_sheets);
}

namespace {

// The compound file with the one stream "Workbook", built in memory.
QByteArray compoundFile(const QByteArray &stream)
{
    static std::once_flag gsfInit;
    std::call_once(gsfInit, [] { gsf_init(); });
    GsfOutput *memory = gsf_output_memory_new();
    GsfOutfile *ole = gsf_outfile_msole_new(memory);
    GsfOutput *child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    bool ok = gsf_output_write(child, size_t(stream.size()), reinterpret_cast<const guint8 *>(stream.constData()));
    // The close call comes first in each &&, so both the child and the compound file are closed
    // even after a failed write.
    ok = gsf_output_close(child) && ok;
    g_object_unref(child);
    ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
    g_object_unref(ole);
    QByteArray bytes;
    // The bytes are copied out before the memory sink is released.
    if (ok)
        bytes = QByteArray(reinterpret_cast<const char *>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory))),
                           qsizetype(gsf_output_size(memory)));
    // Closing the compound file closed the memory sink too.
    g_object_unref(memory);
    if (!ok)
        throw WorkbookError(QStringLiteral("Der Verbunddatei-Container kann nicht erstellt werden."));
    return bytes;
}

} // namespace

void XlsWorkbook::save(const QString &path) const
{
    // A workbook without sheets is refused before anything is encoded.
    if (m_sheets.empty())
        throw WorkbookError(QStringLiteral("Die Arbeitsmappe für %1 hat kein Blatt.").arg(path));
    const QByteArray bytes = compoundFile(workbookStream());
    // An existing file is replaced only by a complete new one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // The reason is taken before cancelWriting, which could replace it.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw WorkbookError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(path, reason));
    }
}
