// Usage: zf_restore_runner <data folder> <temp folder> <backup file> replace|merge [ticked index ...]
// Another station that restores a backup into the data folder, as the restore button does (on a
// private copy of the file). Prints "done" or the error; the tests also kill it at each step.
#include "admin/BackupFile.h"
#include "admin/BackupRestore.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return 2;
    RunContext &c = ctx();
    c.dataDir = QString::fromLocal8Bit(argv[1]);
    if (!c.dataDir.endsWith(QLatin1Char('/')))
        c.dataDir += QLatin1Char('/');
    c.tempDir = QString::fromLocal8Bit(argv[2]);
    int status = 0;
    {
        Tdmod dmod;
        dmod.DB.setDatabase(c.dataDir + QStringLiteral("data.db"));
        dmod.DB.setMustExist(true);
        const QString copy = c.tempDir + QStringLiteral("impdb.db");
        RestoreChoice choice;
        choice.replaceAll = QByteArray(argv[4]) == "replace";
        for (int i = 5; i < argc; ++i)
            choice.ticked.insert(QByteArray(argv[i]).toInt());
        try {
            QFile::remove(copy);
            if (!QFile::copy(QString::fromLocal8Bit(argv[3]), copy))
                throw std::runtime_error("cannot copy the backup");
            BackupRestore::restore(dmod, copy, BackupFile::read(dmod, copy), choice, nullptr);
            std::puts("done");
        } catch (const std::exception &e) {
            std::printf("%s\n", e.what());
            status = 1;
        }
        dmod.DB2.disconnect();
        dmod.DB.disconnect();
    }
    return status;
}
