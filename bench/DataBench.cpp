// The data layer as the engine and the children list use it.
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Each instance points the global context's data directory at a fresh temporary directory, creates
// data.db there and binds the data module's main database to it.
struct DataSet
{
    QTemporaryDir dir;
    Tdmod dmod;

    DataSet()
    {
        // The trailing slash is needed because file paths are built by appending names.
        ctx().dataDir = dir.path() + QLatin1Char('/');
        CreateMainDatabase(ctx().dataDir + QStringLiteral("data.db"));
        dmod.DB.setDatabase(ctx().dataDir + QStringLiteral("data.db"));
    }
};

// One answer as the engine stores it: open the child's result database without backup, replace the
// row of this step, disconnect.
void BM_AnswerWrite(benchmark::State &state)
{
    DataSet data;
    // Opened and disconnected once with other flags before timing, so every timed iteration starts
    // disconnected.
    data.dmod.OpenResultsDB(QStringLiteral("1"), false, true, false);
    data.dmod.DBTe.disconnect();
    int step = 0;
    for (auto _ : state) {
        // Steps cycle from 0 to 39. After the first 40 iterations, each delete removes a row
        // written earlier; for example, step 41 replaces step 1.
        ++step;
        data.dmod.OpenResultsDB(QStringLiteral("1"), false, false, true);
        // The delete and the insert are committed together.
        data.dmod.DBTe.beginTransaction();
        data.dmod.ExecSQLTe(QStringLiteral("delete from ergebnis where studentid=? and slot=? and subtest=? and step=?"),
                            {1, 1, 1, step % 40});
        data.dmod.ExecSQLTe(QStringLiteral("insert into ergebnis (studentid,slot,subtest,step,answer,correct) "
                                           "values (?,?,?,?,?,?)"),
                            {1, 1, 1, step % 40, 2, 3});
        data.dmod.DBTe.commit();
        data.dmod.DBTe.disconnect();
    }
}
// Five repetitions, with only their aggregates reported.
BENCHMARK(BM_AnswerWrite)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The children list reads every row of student through the data module's query.
void BM_ReadChildren(benchmark::State &state)
{
    DataSet data;
    Tdmod &d = data.dmod;
    d.DB.connect();
    d.DB.beginTransaction();
    // The 10,000 rows are filled in a single transaction, outside the timed loop. The names
    // include non-ASCII letters.
    for (int i = 0; i < 10000; ++i)
        d.ExecSQL(QStringLiteral("insert into student(nach,vor,geb,sex,kiga,schule,status1,date1,test1,guid) "
                                 "values(?,?,?,?,?,?,?,?,?,?)"),
                  {QStringLiteral("Müller%1").arg(i), QStringLiteral("Jörg"), QStringLiteral("2019-03-05"),
                   QStringLiteral("M"), QStringLiteral("J"), QStringLiteral("Grundschule Nord"), QStringLiteral("1"),
                   QStringLiteral("2025-3-5"), 1, QStringLiteral("0123456789ABCDEF0123456789ABCDEF")});
    d.DB.commit();
    d.DB.disconnect();
    for (auto _ : state) {
        d.query1.setSql(QStringLiteral("select * from student order by nach"));
        d.query1.open();
        qint64 chars = 0;
        int rows = 0;
        // Every column of every row is read as text, so the cost of converting values is timed.
        // The character count keeps the reads from being optimized away.
        for (; !d.query1.eof(); d.query1.next(), ++rows) {
            for (int c = 0; c < d.query1.columnCount(); ++c)
                chars += d.query1.text(c).size();
        }
        d.query1.close();
        // Disconnecting leaves the module in the same state before each iteration.
        d.DB.disconnect();
        benchmark::DoNotOptimize(chars);
        // Fewer or more than the 10,000 inserted rows means the query did not read the whole
        // table.
        if (rows != 10000)
            state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_ReadChildren)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
