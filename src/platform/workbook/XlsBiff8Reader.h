#pragma once

#include "platform/workbook/Workbook.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// A workbook stream that cannot be read; the message is a German reason without the file name.
ZF_DECLARE_EXCEPTION(Biff8Error)

// The cell layer of the XLS reader: the records of a BIFF8 workbook stream (the "Workbook" stream of the
// compound file). Every length, offset and index is checked against its record and the stream; a fault
// throws Biff8Error. Memory stays proportional to the stream, and a sheet holds at most kMaxSheetCells.
class Biff8Reader
{
public:
    // Reads the global records: sheets, shared strings, number formats, date system.
    explicit Biff8Reader(QByteArray stream);

    // The worksheets in workbook order (chart and macro sheets are left out).
    int sheetCount() const { return int(m_sheets.size()); }
    QString sheetName(int index) const;
    // The cells of a worksheet: texts, numbers, truth values, formula results as last calculated, numbers
    // in a date or time format as dates. Error values and blank cells stay empty.
    Worksheet sheet(int index) const;

private:
    struct SheetEntry
    {
        QString name;
        quint32 offset = 0; // of its BOF record in the stream
    };

    CellValue numberCell(quint16 xf, double value) const;

    QByteArray m_stream;
    QList<SheetEntry> m_sheets;
    StringTable m_strings; // the shared string table
    QList<bool> m_dateXfs; // per cell format: shows a date or time
    bool m_date1904 = false;
};
