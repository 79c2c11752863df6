#pragma once

#include "platform/workbook/Workbook.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

class Tdmod;

// One master-data sheet being imported: the first worksheet of the workbook, its header row mapped to
// the template columns, each later row one child.
class MasterDataImport
{
public:
    // Reads the whole sheet (readChosenWorkbook); throws FileError or WorkbookError when the file cannot be
    // read or has no sheet.
    MasterDataImport(Tdmod &dmod, const QString &fileName);

    // The first rule that a data row breaks, as the German message without its closing sentence; empty
    // when every row passes. Among the rules: no cell of the columns to import holds a character that
    // code page 1252 cannot store (it would be stored as "?"), or a text longer than its column takes on
    // entry.
    QString validate(const QStringList &templateColumns) const;
    // Inserts every row whose child (first name, surname, birth date) is not stored yet. Values are bound.
    // Call only after validate() found nothing.
    void insert(const QStringList &templateColumns);

    // The text of the cell in that data row under the header that names the column (ignoring case);
    // empty when no header does. A number shown as a date gives its date as DD.MM.YYYY, without the time
    // it may have.
    QString GetCellByColumn(int row, const QString &name) const;
    int lastRow() const { return m_lastRow; }

private:
    Tdmod &m_dmod;
    Worksheet m_sheet;
    QHash<QString, int> m_columns; // upper-cased header -> its leftmost column
    int m_lastRow = 0;
};

// The first worksheet of a workbook that the user chose; only a regular file is read, at most as large
// as kMaxWorkbookFileSize. Throws FileError or WorkbookError.
Worksheet readChosenWorkbook(const QString &fileName);

// The problem of a cell whose text holds a character that code page 1252 cannot store (it would be
// stored as "?"), naming the character, the column and the row; empty when the text can be stored.
QString unstorableCellProblem(const QString &text, const QString &column, int row);
// The problem of a cell whose text is longer than the column of table student takes on entry, naming
// the column, the row and both lengths; empty when the text fits.
QString overlongCellProblem(const QString &text, const QString &column, int row);

// A date as the program's date format DD.MM.YYYY reads it: day, month and year as numbers separated by
// "."; invalid otherwise. With withTime (a birth date of the import), a valid time after it (HH:MM or
// HH:MM:SS, as a spreadsheet shows a date with a time) is passed over.
QDate parseProgramDate(const QString &text, bool withTime = false);
