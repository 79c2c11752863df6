/*
 * Holds spreadsheet cell values, sheets and shared texts, and opens workbook files. CellValue is a
 * tagged value whose toText renders it in German spreadsheet style. Worksheet keeps only non-empty
 * cells, in a map ordered by row, then column. StringTable packs texts into one buffer with end
 * offsets. openWorkbook checks the size cap and picks the XLS or XLSX reader by the content's
 * first bytes; readFirstSheet returns that reader's first sheet. Failures throw WorkbookError with
 * a message for the user.
 */
#include "Workbook.h"

#include "XlsReader.h"
#include "XlsxReader.h"

#include <QFile>
#include <QLocale>
#include <limits>

CellValue CellValue::ofText(const QString &text)
{
    CellValue v;
    v.type = Type::Text;
    v.text = text;
    return v;
}

CellValue CellValue::ofNumber(double number)
{
    CellValue v;
    v.type = Type::Number;
    v.number = number;
    return v;
}

CellValue CellValue::ofDate(const QDateTime &dateTime)
{
    CellValue v;
    v.type = Type::Date;
    v.dateTime = dateTime;
    return v;
}

CellValue CellValue::ofBool(bool value)
{
    CellValue v;
    v.type = Type::Bool;
    // Stored as 1 or 0 in number; toText reads any nonzero value as true.
    v.number = value ? 1 : 0;
    return v;
}

bool CellValue::isEmpty() const
{
    // Empty text counts as empty, so setCell removes such a cell instead of storing it.
    return type == Type::Empty || (type == Type::Text && text.isEmpty());
}

QString CellValue::toText() const
{
    switch (type) {
    case Type::Empty:
        return QString();
    case Type::Text:
        return text;
    case Type::Number: {
        // German decimal comma without group separators, so 1234.5 gives "1234,5".
        QLocale german(QLocale::German, QLocale::Germany);
        german.setNumberOptions(QLocale::OmitGroupSeparator);
        // Fifteen significant digits, as a spreadsheet keeps them; whole numbers below that need no
        // exponent.
        return german.toString(number, 'g', 15);
    }
    case Type::Date: {
        const QString date = dateTime.date().toString(QStringLiteral("dd.MM.yyyy"));
        const QString time = dateTime.time().toString(QStringLiteral("HH:mm:ss"));
        // Day 0 of the day count holds a time alone.
        if (dateTime.time() == QTime(0, 0))
            return date;
        return dateTime.date() == QDate(1899, 12, 30) ? time : date + QLatin1Char(' ') + time;
    }
    case Type::Bool:
        // The German spreadsheet words for true and false.
        return number != 0 ? QStringLiteral("WAHR") : QStringLiteral("FALSCH");
    }
    return QString();
}

CellValue Worksheet::cell(int row, int column) const
{
    const auto it = m_cells.find({row, column});
    // A missing cell reads as an Empty value.
    return it == m_cells.end() ? CellValue() : it->second;
}

void Worksheet::setCell(int row, int column, const CellValue &value)
{
    // Storing an empty value erases the cell, so the map, and with it usedRange, covers non-empty
    // cells only.
    if (value.isEmpty())
        m_cells.erase({row, column});
    else
        m_cells[{row, column}] = value;
}

UsedRange Worksheet::usedRange() const
{
    UsedRange r;
    // An empty sheet returns the default UsedRange unchanged.
    if (m_cells.empty())
        return r;
    // The map is ordered by row first, so its first and last keys give the row bounds; the columns
    // need the scan below.
    r.firstRow = m_cells.begin()->first.first;
    r.lastRow = m_cells.rbegin()->first.first;
    r.firstColumn = m_cells.begin()->first.second;
    r.lastColumn = r.firstColumn;
    for (const auto &[where, value] : m_cells) {
        r.firstColumn = std::min(r.firstColumn, where.second);
        r.lastColumn = std::max(r.lastColumn, where.second);
    }
    return r;
}

QString cellReference(int row, int column)
{
    QString letters;
    // Bijective base 26 over 1-based columns. Column 28 gives 27 % 26 = 1, so B; then n = 1 gives
    // A, so "AB28" for row 28. A column of 0 or less yields no letters.
    for (int n = column; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters + QString::number(row);
}

QString missingSharedStringReason(const QString &sheet, int row, int column, const QString &index)
{
    if (index.isEmpty())
        return QStringLiteral("sie ist beschädigt: die Zelle %1 im Blatt \"%2\" verweist auf einen Text, ohne dessen "
                              "Nummer zu nennen")
            .arg(cellReference(row, column), sheet);
    return QStringLiteral("sie ist beschädigt: die Zelle %1 im Blatt \"%2\" verweist auf den Text Nr. %3, den es "
                          "nicht gibt")
        .arg(cellReference(row, column), sheet, index.left(20));
}

QString tooManyCellsReason(const QString &sheet)
{
    QLocale german(QLocale::German, QLocale::Germany);
    return QStringLiteral("das Blatt \"%1\" hat mehr als %2 Zellen").arg(sheet, german.toString(kMaxSheetCells));
}

void StringTable::append(QStringView text)
{
    // Offsets are stored as quint32, so the total text length may not exceed its maximum. The sum
    // is taken in 64 bits so it cannot overflow.
    if (quint64(m_chars.size()) + quint64(text.size()) > std::numeric_limits<quint32>::max())
        throw WorkbookError(QStringLiteral("Die Arbeitsmappe enthält zu viele Texte."));
    m_chars.append(text);
    // Each entry records where its text ends: appending "ab" then "c" gives chars "abc" and ends
    // [2, 3].
    m_ends.push_back(quint32(m_chars.size()));
}

void StringTable::squeeze()
{
    // Drops spare capacity once all texts are in.
    m_chars.squeeze();
    m_ends.shrink_to_fit();
}

QString StringTable::at(qsizetype index) const
{
    // Built strings are memoized by index, so each text is sliced out only once.
    const auto made = m_made.constFind(index);
    if (made != m_made.constEnd())
        return *made;
    // A text starts where the previous one ends: with ends [2, 3], at(1) slices from 2 with length
    // 1, giving "c".
    const quint32 begin = index == 0 ? 0 : m_ends[size_t(index - 1)];
    const QString text = m_chars.sliced(begin, m_ends[size_t(index)] - begin);
    m_made.insert(index, text);
    return text;
}

WorkbookReader::~WorkbookReader() = default;

int WorkbookReader::sheetIndex(const QString &name) const
{
    // The first case-insensitive name match wins; -1 when no sheet matches.
    for (int i = 0; i < sheetCount(); ++i)
        if (sheetName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

void refuseOversized(const QString &name, qint64 size)
{
    if (size > kMaxWorkbookFileSize)
        throw WorkbookError(QStringLiteral("Die Datei %1 ist zu groß für eine Arbeitsmappe (mehr als %2 MB).")
                                .arg(name)
                                .arg(kMaxWorkbookFileSize / (1024 * 1024)));
}

Worksheet firstSheetOf(WorkbookReader &reader, const QString &name)
{
    if (reader.sheetCount() == 0)
        throw WorkbookError(QStringLiteral("Die Arbeitsmappe %1 enthält kein Arbeitsblatt.").arg(name));
    return reader.sheet(0);
}

} // namespace

std::unique_ptr<WorkbookReader> openWorkbook(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WorkbookError(
            QStringLiteral("Die Datei %1 kann nicht geöffnet werden: %2").arg(path, file.errorString()));
    // Checked before reading, so an oversized file is never read into memory.
    refuseOversized(path, file.size());
    // Reads the size checked above (a buffer of the cap would be allocated whole).
    QByteArray content = file.read(file.size());
    // A short read throws rather than passing truncated content on.
    if (content.size() != file.size())
        throw WorkbookError(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(path, file.errorString()));
    return openWorkbook(path, std::move(content));
}

std::unique_ptr<WorkbookReader> openWorkbook(const QString &name, QByteArray content)
{
    // Checked again here for content passed in directly.
    refuseOversized(name, content.size());
    // The compound file of an XLS workbook and the zip container of an XLSX workbook.
    if (content.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")))
        return openXls(name, std::move(content));
    if (content.startsWith("PK\x03\x04"))
        return openXlsx(name, std::move(content));
    // Content with neither signature throws.
    throw WorkbookError(QStringLiteral("Die Datei %1 ist keine Excel-Arbeitsmappe.").arg(name));
}

Worksheet readFirstSheet(const QString &path)
{
    const auto reader = openWorkbook(path);
    return firstSheetOf(*reader, path);
}

Worksheet readFirstSheet(const QString &name, QByteArray content)
{
    const auto reader = openWorkbook(name, std::move(content));
    return firstSheetOf(*reader, name);
}
