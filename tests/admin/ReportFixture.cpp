/*
 * Inserts each result row into the child's result database, with the student id as its first
 * column, then disconnects DBTe.
 */
#include "ReportFixture.h"

#include "foundation/Tdmod.h"

void addResults(Tdmod &dmod, const QString &studentId, const ResultRows &rows)
{
    dmod.OpenResultsDB(studentId, false, true, false);
    for (const auto &[slot, subtest, step, answer, correct] : rows)
        dmod.ExecSQLTe(QStringLiteral("insert into ergebnis values(?,?,?,?,?,?)"),
                       {studentId, slot, subtest, step, answer, correct});
    dmod.DBTe.disconnect();
}
