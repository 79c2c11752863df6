#pragma once

#include "platform/AppException.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// A workbook could not be read or written; the message is German and names the file.
ZF_DECLARE_EXCEPTION(WorkbookError)

// One cell as read from a workbook, whatever its file format.
struct CellValue
{
    enum class Type
    {
        Empty,
        Text,
        Number,
        Date, // a number formatted as a date or time
        Bool
    };

    Type type = Type::Empty;
    QString text;       // Text
    double number = 0;  // Number; Bool as 0 or 1
    QDateTime dateTime; // Date (time 00:00 for a plain date)

    static CellValue ofText(const QString &text);
    static CellValue ofNumber(double number);
    static CellValue ofDate(const QDateTime &dateTime);
    static CellValue ofBool(bool value);

    // Empty, or text of length 0.
    bool isEmpty() const;
    // The value as a German station shows it: text unchanged, a number in decimal with a decimal comma
    // and no exponent for whole numbers, a date as DD.MM.YYYY (with HH:MM:SS when it has a time; a
    // time alone as HH:MM:SS), a truth value as WAHR or FALSCH, empty as empty text.
    QString toText() const;
};

// The first and last used (non-empty) row and column of a sheet, 1-based; empty when the sheet has no
// used cell.
struct UsedRange
{
    int firstRow = 0;
    int lastRow = 0;
    int firstColumn = 0;
    int lastColumn = 0;

    bool isEmpty() const { return lastRow == 0; }
    int rowCount() const { return isEmpty() ? 0 : lastRow - firstRow + 1; }
    int columnCount() const { return isEmpty() ? 0 : lastColumn - firstColumn + 1; }
};

// A cell's name as a spreadsheet shows it, from 1-based row and column: (12, 2) gives "B12".
QString cellReference(int row, int column);
// The reason a reader gives for a text cell whose index points past the workbook's shared strings.
QString missingSharedStringReason(const QString &sheet, int row, int column, const QString &index);

// The most cells a reader takes from one sheet: far above any look-up list or master data, and about
// 100 MB as read. A sheet with more is refused before it fills memory.
inline constexpr int kMaxSheetCells = 1'000'000;
// The reason a reader gives for such a sheet.
QString tooManyCellsReason(const QString &sheet);

// The shared strings of a workbook, kept in one buffer: millions of short strings cost a few bytes each
// rather than a string object each. The string of an index is made when first asked for and then shared
// by every cell that refers to it.
class StringTable
{
public:
    void reserve(qsizetype count) { m_ends.reserve(size_t(count)); }
    // Throws WorkbookError beyond 4 G characters in all (far beyond what the readers' inputs can hold).
    void append(QStringView text);
    // Gives back what the buffers hold beyond the strings, once the table is complete.
    void squeeze();
    qsizetype size() const { return qsizetype(m_ends.size()); }
    // 0 <= index < size().
    QString at(qsizetype index) const;

private:
    QString m_chars;
    std::vector<quint32> m_ends; // of each string in m_chars
    mutable QHash<qsizetype, QString> m_made;
};

// The cells of one worksheet as read; rows and columns count from 1.
class Worksheet
{
public:
    explicit Worksheet(QString name = QString()) : m_name(std::move(name)) {}

    QString name() const { return m_name; }
    // Empty cell outside what the file holds.
    CellValue cell(int row, int column) const;
    UsedRange usedRange() const;
    // Stores a cell; an empty value removes it.
    void setCell(int row, int column, const CellValue &value);

private:
    QString m_name;
    std::map<std::pair<int, int>, CellValue> m_cells; // (row, column)
};

// A workbook opened for reading. The sheets are read when asked for.
class WorkbookReader
{
public:
    virtual ~WorkbookReader();

    virtual int sheetCount() const = 0;
    virtual QString sheetName(int index) const = 0;
    // The sheet with that 0-based index; throws WorkbookError when it cannot be read.
    virtual Worksheet sheet(int index) = 0;
    // Index of the first sheet of that name (ignoring case), -1 when there is none.
    int sheetIndex(const QString &name) const;
};

// The largest workbook file that is read (into memory, whole): far above any look-up list or master data.
inline constexpr qint64 kMaxWorkbookFileSize = qint64(64) << 20;

// Opens an XLS (BIFF8) or XLSX workbook, told apart by its content rather than its extension. Throws
// WorkbookError when the file cannot be read or is no such workbook.
std::unique_ptr<WorkbookReader> openWorkbook(const QString &path);
// The same for a file read into memory before; name is the file as the messages call it.
std::unique_ptr<WorkbookReader> openWorkbook(const QString &name, QByteArray content);
// The first worksheet of the workbook; throws WorkbookError also when it has none.
Worksheet readFirstSheet(const QString &path);
Worksheet readFirstSheet(const QString &name, QByteArray content);
