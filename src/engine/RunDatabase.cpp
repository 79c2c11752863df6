/*
 * Writes a run's results and completion state with bound SQL over the data module's two
 * connections. Result writes go through inResultTransaction, which connects DBTe, commits and
 * disconnects, and on any failure rolls back and disconnects before it rethrows. StoreResultRow
 * and MarkSlotComplete retry their writes with random pauses from the run's clock. Both keep the
 * attempt number reached in a member that the caller can read.
 */
#include "RunDatabase.h"

#include "Clock.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"

#include <QRandomGenerator>

namespace {

QString statusColumn(int slot)
{
    // A bad slot raises before any SQL is built, so the concatenated column can only be status1 to
    // status5.
    if (slot < 1 || slot > 5)
        throw DatabaseError(QStringLiteral("Ungültiger Slot %1").arg(slot));
    return QStringLiteral("status%1").arg(slot);
}

// Runs work on DBTe inside one transaction; on failure rolls back, disconnects and rethrows.
template <typename Work> void inResultTransaction(Tdmod &dmod, Work work)
{
    SqliteConnection &db = dmod.DBTe;
    try {
        db.connect();
        db.beginTransaction();
        work();
        db.commit();
    } catch (...) {
        // Errors during cleanup are swallowed, so the original exception is the one rethrown.
        try {
            // A rollback happens only when a transaction is open, because connect or
            // beginTransaction may be the step that failed.
            if (db.inTransaction())
                db.rollback();
            db.disconnect();
        } catch (...) {
        }
        throw;
    }
    db.disconnect();
}

} // namespace

RunDatabase::RunDatabase(Tdmod &dmod, Clock &clock) : m_dmod(dmod), m_clock(clock) {}

qint64 RunDatabase::ReadLogAnchor()
{
    // The connection is closed afterwards only when this call opened it, so an open connection is
    // left open.
    const bool wasConnected = m_dmod.DBTe.connected();
    qint64 anchor = 0;
    try {
        // coalesce gives 0 for an empty table, so every row this run writes has a rowid above the
        // anchor.
        anchor = m_dmod.QueryStrTe(QStringLiteral("select coalesce(max(rowid),0) from log")).toLongLong();
    } catch (...) {
        if (!wasConnected)
            m_dmod.DBTe.disconnect();
        throw;
    }
    if (!wasConnected)
        m_dmod.DBTe.disconnect();
    return anchor;
}

void RunDatabase::ClearBehind(qint64 studentId, int slot, int part, int step, qint64 logAnchor)
{
    inResultTransaction(m_dmod, [&] {
        // Example: part 2, step 5 removes answers of part 2 from step 6 on and of parts 3 and up,
        // plus this run's events in the same range.
        m_dmod.ExecSQLTe(QStringLiteral("delete from ergebnis where studentid=? and slot=? and subtest=? and step>?"),
                         {studentId, slot, part, step});
        m_dmod.ExecSQLTe(QStringLiteral("delete from ergebnis where studentid=? and slot=? and subtest>?"),
                         {studentId, slot, part});
        m_dmod.ExecSQLTe(QStringLiteral("delete from log where rowid>? and subtest=? and step>?"),
                         {logAnchor, part, step});
        m_dmod.ExecSQLTe(QStringLiteral("delete from log where rowid>? and subtest>?"), {logAnchor, part});
    });
}

void RunDatabase::WriteResultRow(qint64 studentId, int slot, int part, int step, int answer, int correct)
{
    inResultTransaction(m_dmod, [&] {
        // The delete before the insert makes the write replace an older row of the same step, both
        // in one transaction.
        m_dmod.ExecSQLTe(QStringLiteral("delete from ergebnis where studentid=? and slot=? and subtest=? and step=?"),
                         {studentId, slot, part, step});
        m_dmod.ExecSQLTe(QStringLiteral("insert into ergebnis (studentid,slot,subtest,step,answer,correct) "
                                        "values (?,?,?,?,?,?)"),
                         {studentId, slot, part, step, answer, correct});
    });
}

bool RunDatabase::StoreResultRow(qint64 studentId, int slot, int part, int step, int answer, int correct)
{
    constexpr int attempts = 3;
    // On success, m_resultAttempts holds the number of the attempt that succeeded, from 1 to 3.
    for (m_resultAttempts = 1; m_resultAttempts <= attempts; ++m_resultAttempts) {
        try {
            WriteResultRow(studentId, slot, part, step, answer, correct);
            return true;
        } catch (...) {
        }
        // The pause is 0 to 999 ms and also follows the third failure.
        m_clock.sleepMs(static_cast<int>(QRandomGenerator::global()->bounded(1000)));
    }
    // The loop leaves the counter at 4, so it is set back to the number of attempts.
    m_resultAttempts = attempts;
    return false;
}

bool RunDatabase::MarkSlotComplete(qint64 studentId, int slot)
{
    // statusColumn raises for a bad slot before any attempt, so that DatabaseError escapes instead
    // of a false result.
    const QString sql = QStringLiteral("update student set ") + statusColumn(slot) + QStringLiteral("='1' where id=?");
    constexpr int attempts = 11;
    for (m_completionAttempts = 1; m_completionAttempts <= attempts; ++m_completionAttempts) {
        try {
            m_dmod.DB.connect();
            m_dmod.ExecSQL(sql, {studentId});
            m_dmod.DB.disconnect();
            return true;
        } catch (...) {
            try {
                // A failing disconnect is ignored so that the retries go on.
                m_dmod.DB.disconnect();
            } catch (...) {
            }
        }
        // The pause is 0 to 1999 ms and is skipped after the eleventh failure.
        if (m_completionAttempts < attempts)
            m_clock.sleepMs(static_cast<int>(QRandomGenerator::global()->bounded(2000)));
    }
    // Like the result counter, this is set back from 12 to 11 after the loop.
    m_completionAttempts = attempts;
    return false;
}
