/*
 * Reads every row of the log table through the shared statement query1 and pairs each row with its
 * time parsed from the text. It stable-sorts the pairs and returns only the rows.
 */
#include "ActionLog.h"

#include "foundation/DateUtils.h"
#include "foundation/Tdmod.h"

#include <algorithm>

namespace ActionLog {

QList<ActionLogRow> load(Tdmod &dmod)
{
    struct Entry
    {
        ActionLogRow row;
        QDateTime time;
    };
    QList<Entry> entries;
    SqliteStatement &q = dmod.query1;
    // query1 is shared, so it is closed before reuse and again after reading, also when reading
    // throws.
    q.close();
    q.setSql(QStringLiteral("select station,cast (ts as varchar(18)) as zeit,event,license from log"));
    try {
        for (q.open(); !q.eof(); q.next()) {
            Entry e{{q.text(0), q.text(1), q.text(2), q.text(3)}, QDateTime()};
            e.time = DateUtils::parseDateTime(e.row.zeit);
            entries << e;
        }
    } catch (...) {
        q.close();
        throw;
    }
    q.close();
    // The sort is stable, so rows equal in station and time keep their table order, such as two
    // undated rows of one station.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const int byStation = QString::compare(a.row.station, b.row.station);
        if (byStation != 0)
            return byStation < 0;
        if (a.time.isValid() != b.time.isValid())
            return a.time.isValid();
        return a.time > b.time;
    });
    QList<ActionLogRow> rows;
    rows.reserve(entries.size());
    for (const Entry &e : entries)
        rows << e.row;
    return rows;
}

} // namespace ActionLog
