#pragma once

#include "platform/workbook/Workbook.h"

#include <QRgb>
#include <QString>
#include <deque>
#include <map>

// Writes Excel 97-2003 workbooks (BIFF8 in an OLE2 compound file, .xls): several sheets of text and
// number cells, bold, fill colours of the standard palette, horizontal alignment, column widths fitted
// to the contents and grouped rows. Rows and columns count from 1; a sheet holds at most 65536 rows
// and 256 columns. Texts are stored as Unicode, never as formulas or numbers.

enum class XlsAlign : quint8
{
    General,
    Left,
    Centre,
    Right
};

// A rectangle of cells, 1-based and inclusive.
struct XlsRange
{
    int firstRow = 1;
    int firstColumn = 1;
    int lastRow = 1;
    int lastColumn = 1;

    static XlsRange cell(int row, int column) { return {row, column, row, column}; }
    // "A1", "A1:U1" or "b3:c7"; throws WorkbookError for anything else.
    static XlsRange fromA1(const QString &text);
};

class XlsSheet
{
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;

    explicit XlsSheet(QString name);

    QString name() const { return m_name; }

    // A cell outside the sheet's limits throws WorkbookError. Empty text leaves the cell without value.
    void setText(int row, int column, const QString &text);
    void setNumber(int row, int column, double value);

    // Formats every cell of the range, also the empty ones.
    void setBold(const XlsRange &range, bool bold = true);
    // A colour of the standard 56-colour palette (e.g. 0xFFFF99); any other colour throws WorkbookError.
    void setFillColor(const XlsRange &range, QRgb color);
    void setHorizontalAlignment(const XlsRange &range, XlsAlign align);

    // Raises the outline level of the rows by one (at most 7).
    void groupRows(int firstRow, int lastRow);
    // Where the row that heads a group stands: below its detail rows (the default) or above them.
    void setSummaryRowsBelow(bool below) { m_summaryBelow = below; }
    bool summaryRowsBelow() const { return m_summaryBelow; }

    // Fits the width of every column that holds a value to its longest value now; cells written later
    // do not change the widths.
    void autoFitColumns();
    // Width in 1/256 of a character, 0 for the default width.
    int columnWidth(int column) const;

    // The sheet's content in the form the file format writer reads it.
    struct Cell
    {
        enum class Kind : quint8
        {
            Blank,
            Text,
            Number
        };
        Kind kind = Kind::Blank;
        bool bold = false;
        XlsAlign align = XlsAlign::General;
        quint8 fill = 0; // index into the file's palette (8..63), 0 for none
        QString text;
        double number = 0;
    };
    using Row = std::map<int, Cell>; // by column
    const std::map<int, Row> &rows() const { return m_rows; }
    const std::map<int, int> &outlineLevels() const { return m_outline; }
    const std::map<int, int> &columnWidths() const { return m_widths; }

private:
    Cell &at(int row, int column);
    template <typename F> void format(const XlsRange &range, F apply);

    QString m_name;
    std::map<int, Row> m_rows;
    std::map<int, int> m_outline; // row -> level 1..7
    std::map<int, int> m_widths;  // column -> width
    bool m_summaryBelow = true;
};

// Colour number 1 to 56 of the standard palette (the colour indices spreadsheet programs name), opaque;
// 0 outside that range.
QRgb xlsPaletteColor(int colorIndex);

class XlsWorkbook
{
public:
    // Adds a sheet at the end; names are at most 31 characters, without : \ / ? * [ ], and unique
    // regardless of case (else WorkbookError).
    XlsSheet &addSheet(const QString &name);
    int sheetCount() const { return int(m_sheets.size()); }
    XlsSheet &sheet(int index) { return m_sheets.at(size_t(index)); }
    const XlsSheet &sheet(int index) const { return m_sheets.at(size_t(index)); }

    // The BIFF8 workbook stream.
    QByteArray workbookStream() const;
    // Writes the compound file; an existing file is replaced only once the new one is complete.
    // Throws WorkbookError naming the file and the reason.
    void save(const QString &path) const;

private:
    std::deque<XlsSheet> m_sheets; // stable references
};
