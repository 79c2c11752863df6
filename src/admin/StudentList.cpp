/*
 * Reads the children of the main database for the children list and answers whether a child still
 * exists. load lets SQLite order the rows by the chosen key, turns each row into a StudentRow with
 * parsed dates, and then re-sorts by date value, because stored dates such as 2012-3-7 and
 * 2012-03-07 compare wrongly as text. Dates go through the hand-written quickDate, with
 * DateUtils::parseDate as the fallback.
 */
#include "StudentList.h"

#include "foundation/DateUtils.h"
#include "foundation/Tdmod.h"

#include <algorithm>

namespace {

// Stored dates on or before this day are shown as no date.
const QDate kDay10000(1927, 5, 18);

// The stored form 'Y-M-D' (with or without leading zeros, optionally followed by a time) parsed
// without a regular expression: the list reads six dates per child.
QDate quickDate(const QString &text)
{
    int parts[3] = {0, 0, 0};
    int part = 0;
    int digits = 0;
    for (const QChar c : text) {
        if (c.isDigit()) {
            // A part with five or more digits gives an invalid date at once, without trying the
            // fallback parser.
            if (++digits > 4)
                return {};
            parts[part] = parts[part] * 10 + c.digitValue();
        } else if (c == QLatin1Char('-') && part < 2 && digits > 0) {
            ++part;
            digits = 0;
        } else if (c == QLatin1Char(' ') && part == 2 && digits > 0) {
            // A space after the day ends parsing, so "2012-3-7 08:15" gives the parts 2012, 3 and
            // 7, and the time is ignored.
            break;
        } else {
            return DateUtils::parseDate(text);
        }
    }
    if (part != 2 || digits == 0)
        return DateUtils::parseDate(text);
    // Out-of-range parts such as month 13 yield an invalid QDate here.
    return QDate(parts[0], parts[1], parts[2]);
}

QString orderBy(int key)
{
    switch (key) {
    case 11:
        return QStringLiteral("vor");
    case 12:
        return QStringLiteral("geb");
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        // Key 3 gives "status3,date3"; 10, 0 and any other key not listed order by surname.
        return QStringLiteral("status%1,date%1").arg(key);
    default:
        return QStringLiteral("nach");
    }
}

// Orders by parsed dates where the database could only compare texts; ties keep the database's order.
void sortByDates(QList<StudentRow> &rows, bool descending, int key)
{
    // Invalid dates map to the smallest qint64, so they come first ascending and last descending.
    auto dayOf = [](QDate d) { return d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min(); };
    if (key == 12) {
        std::stable_sort(rows.begin(), rows.end(), [&](const StudentRow &a, const StudentRow &b) {
            return descending ? dayOf(a.geb) > dayOf(b.geb) : dayOf(a.geb) < dayOf(b.geb);
        });
    } else if (key >= 1 && key <= 5) {
        std::stable_sort(rows.begin(), rows.end(), [&](const StudentRow &a, const StudentRow &b) {
            // Status is still compared as text; only the dates are compared by value.
            const int byStatus = QString::compare(a.status[key], b.status[key]);
            if (byStatus != 0)
                return descending ? byStatus > 0 : byStatus < 0;
            const qint64 da = dayOf(a.date[key]);
            const qint64 db = dayOf(b.date[key]);
            return descending ? da > db : da < db;
        });
    }
}

} // namespace

namespace StudentList {

QDate shownDate(const QString &stored)
{
    if (stored.isEmpty())
        return {};
    const QDate d = quickDate(stored);
    return d.isValid() && d > kDay10000 ? d : QDate();
}

// Data sets of early versions have no guids.
static bool hasGuids(Tdmod &dmod)
{
    return dmod.QueryInt(QStringLiteral("select count(*) from pragma_table_info('student') where name='guid'")) > 0;
}

QList<StudentRow> load(Tdmod &dmod, bool descending, int key)
{
    SqliteStatement &q = dmod.query1;
    q.close();
    // Without a guid column, an empty literal keeps the column count, so index 15 stays valid.
    const QString guid = hasGuids(dmod) ? QStringLiteral("guid") : QStringLiteral("''");
    q.setSql(QStringLiteral("select id,nach,vor,geb,date1,date2,date3,date4,date5,status1,status2,status3,status4,"
                            "status5,demok,%1 from student order by ")
                 .arg(guid) +
             orderBy(key) + (descending ? QStringLiteral(" desc") : QString()));
    QList<StudentRow> rows;
    try {
        q.open();
        for (; !q.eof(); q.next()) {
            StudentRow r;
            r.id = q.text(0);
            r.nach = q.text(1);
            r.vor = q.text(2);
            r.name = r.vor + QLatin1Char(' ') + r.nach;
            r.geb = shownDate(q.text(3));
            for (int slot = 1; slot <= 5; ++slot) {
                // Columns 4..8 are date1..date5 and 9..13 are status1..status5.
                r.date[slot] = shownDate(q.text(3 + slot));
                r.status[slot] = q.text(8 + slot);
                r.complete[slot] = r.date[slot].isValid() && r.status[slot] == QLatin1String("1");
            }
            r.demok = q.text(14);
            r.guid = q.text(15);
            rows << r;
        }
    } catch (...) {
        // The statement is closed before the error is passed on, so query1 is not left open.
        q.close();
        throw;
    }
    q.close();
    sortByDates(rows, descending, key);
    return rows;
}

bool exists(Tdmod &dmod, const QString &id)
{
    return dmod.QueryInt(QStringLiteral("select count(*) from student where id=?"), {id}) > 0;
}

bool hasChildWithGuid(Tdmod &dmod, const QString &guid)
{
    return !guid.isEmpty() && hasGuids(dmod) &&
           dmod.QueryInt(QStringLiteral("select count(*) from student where guid=?"), {guid}) > 0;
}

bool isSameChild(Tdmod &dmod, const QString &id, const QString &guid)
{
    if (!hasGuids(dmod))
        return exists(dmod, id);
    // coalesce lets a NULL guid match the empty guid passed for a child without one.
    return dmod.QueryInt(QStringLiteral("select count(*) from student where id=? and coalesce(guid,'')=?"),
                         {id, guid}) > 0;
}

} // namespace StudentList
