// The restore of a backup file as "Einlesen" reads it: the chosen file's committed content copied into
// the private copy, the children that copy lists, then every child merged into a data set of its own.
#include "FuzzSupport.h"
#include "admin/BackupFile.h"
#include "admin/BackupRestore.h"
#include "foundation/DatabaseCopy.h"
#include "foundation/PrivateTempDir.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"
#include "platform/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

QTemporaryDir *g_data = nullptr;
Tdmod *g_dmod = nullptr;

// Each input starts from an empty data set, so that the set does not grow from input to input.
void emptyDataSet()
{
    g_dmod->DB.connect();
    g_dmod->DB.execute(QStringLiteral("delete from student"));
    g_dmod->DB.disconnect();
    QDir dir(g_data->path());
    for (const QString &name : dir.entryList({QStringLiteral("result*")}, QDir::Files))
        dir.remove(name);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initApplication(argc, argv, false);
    g_data = new QTemporaryDir;
    ctx().dataDir = g_data->path() + QLatin1Char('/');
    ctx().tempDir = PrivateTempDir::create(g_data->path());
    CreateMainDatabase(ctx().dataDir + QStringLiteral("data.db"));
    g_dmod = new Tdmod;
    g_dmod->DB.setDatabase(ctx().dataDir + QStringLiteral("data.db"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    emptyDataSet();
    const QString chosen = Fuzz::writeInput(data, size, ".zdb");
    const QString copy = ctx().tempDir + QStringLiteral("impdb.db");
    QFile::remove(copy);
    try {
        CopyPickedDatabase(chosen, copy, 0);
        const BackupContents contents = BackupFile::read(*g_dmod, copy);
        RestoreChoice choice;
        for (int i = 0; i < contents.children.size(); ++i)
            choice.ticked.insert(i);
        BackupRestore::restore(*g_dmod, copy, contents, choice, nullptr);
    } catch (const AppException &) {
    }
    g_dmod->DB.disconnect();
    g_dmod->DB2.disconnect();
    return 0;
}
