/*
 * Reads a user's workbook and turns its data rows into new children of table student. The
 * constructor loads the first sheet and maps each upper-cased header of row 1 to its leftmost
 * column. GetCellByColumn then reads any cell by header name and turns date-typed cells into
 * DD.MM.YYYY text; validate and insert both read through it, so they see the same values. validate
 * stops at the first broken rule, and insert, to be called only after a clean validate, skips
 * children already stored and binds every value. The free helpers check a single cell for
 * characters outside code page 1252 or for overlong text, and parse the program's date form.
 */
#include "MasterDataImport.h"

#include "StudentRecords.h"
#include "foundation/DateUtils.h"
#include "foundation/Guid.h"
#include "foundation/PickedFile.h"
#include "foundation/SqlLiterals.h"
#include "foundation/Tdmod.h"
#include "platform/Cp1252.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

bool isWholeNumber(const QString &text)
{
    // Uses QString::toInt in base 10: "12" passes, while "1.5", "zwölf" and any value beyond int
    // range fail.
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

bool isYesNo(const QString &text)
{
    // Case is ignored, so "j" and "n" pass too.
    const QString upper = text.toUpper();
    return upper == QLatin1String("J") || upper == QLatin1String("N");
}

// Text for a bound value: never NULL, as the columns of a sheet without them hold empty text.
QString nonNull(const QString &text)
{
    // A missing header gives a null QString from GetCellByColumn, which would bind as NULL; it is
    // replaced by empty text.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

Worksheet readChosenWorkbook(const QString &fileName)
{
    // The raw bytes, capped at kMaxWorkbookFileSize, are read first and then parsed into the first
    // sheet.
    return readFirstSheet(fileName, PickedFile(fileName).readAll(kMaxWorkbookFileSize));
}

QString unstorableCellProblem(const QString &text, const QString &column, int row)
{
    const QString character = Cp1252::firstUnencodable(text);
    // firstUnencodable returns empty when every character fits, so an empty result means the text
    // is storable.
    if (character.isEmpty())
        return {};
    return QStringLiteral("Nicht speicherbares Zeichen \"%1\" in Spalte %2 in Zeile %3")
        .arg(character, column, QString::number(row));
}

QString overlongCellProblem(const QString &text, const QString &column, int row)
{
    // For example, a limit of 30 and a text of 31 characters gives a problem. The lengths are
    // written in German form, so 1234 shows as "1.234".
    const int limit = StudentRecords::maxTextLength(column);
    if (text.size() <= limit)
        return {};
    const QLocale german(QLocale::German);
    return QStringLiteral("Zu langer Text in Spalte %1 in Zeile %2: %3 Zeichen, erlaubt sind höchstens %4")
        .arg(column.toUpper(), QString::number(row), german.toString(text.size()), german.toString(limit));
}

QDate parseProgramDate(const QString &text, bool withTime)
{
    // A time after the date, as a spreadsheet shows a date with a time, is passed over when valid.
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*(\d{1,2}\.\d{1,2}\.\d{2,4})(?:\s+(\d{1,2}:\d{2}(?::\d{2})?))?\s*$)"));
    const QRegularExpressionMatch m = form.match(text);
    // Day and month take one or two digits, the year two to four. "3.7.2018 14:05" yields the date
    // part and the time part; without withTime, such a value is invalid.
    if (!m.hasMatch() || (!withTime && m.hasCaptured(2)))
        return QDate();
    if (const QString time = m.captured(2);
        !time.isEmpty() &&
        !QTime::fromString(time, time.size() > 5 ? QStringLiteral("H:mm:ss") : QStringLiteral("H:mm")).isValid())
        return QDate();
    // Only the date part reaches DateUtils::parseDate, which decides on ranges and short years.
    return DateUtils::parseDate(m.captured(1));
}

MasterDataImport::MasterDataImport(Tdmod &dmod, const QString &fileName)
    : m_dmod(dmod), m_sheet(readChosenWorkbook(fileName))
{
    // Up to the last used row and column, wherever the used range starts.
    const UsedRange used = m_sheet.usedRange();
    m_lastRow = used.lastRow;
    for (int column = 1; column <= used.lastColumn; ++column) {
        const QString header = m_sheet.cell(1, column).toText().toUpper();
        // Because of the contains check, the leftmost of two equal headers wins; empty headers are
        // skipped, and "vor" and "VOR" count as the same.
        if (!header.isEmpty() && !m_columns.contains(header))
            m_columns.insert(header, column);
    }
}

QString MasterDataImport::GetCellByColumn(int row, const QString &name) const
{
    // The name is upper-cased, like the keys, so the lookup ignores case.
    const auto it = m_columns.constFind(name.toUpper());
    if (it == m_columns.constEnd())
        return QString();
    const CellValue cell = m_sheet.cell(row, *it);
    // A number shown as a date is read as its date, also when it has a time; a time alone (on day 0 of
    // the day count) stays a time.
    if (cell.type == CellValue::Type::Date &&
        (cell.dateTime.date() != QDate(1899, 12, 30) || cell.dateTime.time() == QTime(0, 0)))
        return DateUtils::formatDate(cell.dateTime.date());
    return cell.toText();
}

QString MasterDataImport::validate(const QStringList &templateColumns) const
{
    const auto inRow = [](int row) { return QStringLiteral(" in Zeile ") + QString::number(row); };
    // Row 1 holds the headers. The rules are checked in a fixed order and the first failure is
    // returned, for example "Leerer Vorname in Zeile 5".
    for (int row = 2; row <= m_lastRow; ++row) {
        if (GetCellByColumn(row, QStringLiteral("VOR")).isEmpty())
            return QStringLiteral("Leerer Vorname") + inRow(row);
        if (GetCellByColumn(row, QStringLiteral("NACH")).isEmpty())
            return QStringLiteral("Leerer Nachname") + inRow(row);
        const QString geb = GetCellByColumn(row, QStringLiteral("GEB"));
        // Times are allowed here just as in insert, so every date that passes here parses there as
        // well.
        if (!parseProgramDate(geb, true).isValid())
            return QStringLiteral("Ungültiges Datum ") + geb + inRow(row);
        const QString sex = GetCellByColumn(row, QStringLiteral("SEX")).toUpper();
        if (sex != QLatin1String("M") && sex != QLatin1String("W"))
            return QStringLiteral("Ungültiges Geschlecht ") + sex + inRow(row);
        // These number columns may be left empty.
        for (const char *column : {"KIGASEIT", "FOERDSEIT"}) {
            const QString value = GetCellByColumn(row, QLatin1String(column));
            if (!value.isEmpty() && !isWholeNumber(value))
                return QStringLiteral("Ungültige Zahl ") + QLatin1String(column) + inRow(row);
        }
        for (const char *column : {"KIGA", "ANDERESPRA", "WARFOERD"}) {
            const QString value = GetCellByColumn(row, QLatin1String(column));
            if (!value.isEmpty() && !isYesNo(value))
                return QStringLiteral("Ungültige Angabe ") + QLatin1String(column) + inRow(row);
        }
        for (const QString &column : templateColumns) {
            const QString text = GetCellByColumn(row, column);
            // Unstorable characters are checked before length, so a cell with both problems
            // reports the character.
            QString problem = unstorableCellProblem(text, column.toUpper(), row);
            if (problem.isEmpty())
                problem = overlongCellProblem(text, column, row);
            if (!problem.isEmpty())
                return problem;
        }
    }
    return QString();
}

void MasterDataImport::insert(const QStringList &templateColumns)
{
    // The column names come from the table itself; quoted as identifiers all the same.
    QString names = QStringLiteral("guid");
    // The name list starts with guid and the marks with one "?"; each column adds one of each, so
    // both stay the same length. Inner quotes are doubled.
    QString marks = QStringLiteral("?");
    for (const QString &column : templateColumns) {
        names +=
            QStringLiteral(",\"") + QString(column).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        marks += QStringLiteral(",?");
    }
    const QString insertSql =
        QStringLiteral("insert into student(") + names + QStringLiteral(") values (") + marks + QLatin1Char(')');

    // Walks the same rows that validate checked.
    for (int row = 2; row <= m_lastRow; ++row) {
        const QString vor = GetCellByColumn(row, QStringLiteral("VOR"));
        const QString nach = GetCellByColumn(row, QStringLiteral("NACH"));
        const QDate geb = parseProgramDate(GetCellByColumn(row, QStringLiteral("GEB")), true);
        // The record dialog stores birth dates with two-digit day and month, the import without: a child
        // counts as present in either form.
        const int present =
            m_dmod.QueryInt(QStringLiteral("select count(*) from student where vor=? and nach=? and geb in (?,?)"),
                            {vor, nach, SqlDateText(geb), geb.toString(QStringLiteral("yyyy-MM-dd"))});
        // Each row is inserted before the next one is checked, so a later duplicate row in the
        // same sheet is skipped as well.
        if (present != 0)
            continue;
        QVariantList values{NewGuidId()};
        for (const QString &column : templateColumns) {
            const QString text = GetCellByColumn(row, column);
            // GEB is stored as the parsed date in SqlDateText form, not as the cell text.
            if (column == QLatin1String("GEB"))
                values << SqlDateText(geb);
            else if (column == QLatin1String("KIGA") || column == QLatin1String("ANDERESPRA") ||
                     column == QLatin1String("WARFOERD"))
                values << (text.isEmpty() ? QStringLiteral("N") : text);
            else
                values << nonNull(text);
        }
        m_dmod.ExecSQL(insertSql, values);
    }
}
