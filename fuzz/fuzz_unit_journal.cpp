// The journal of a change to several files, as a data folder shared by several stations may hold it,
// with the links that another user may put there: whatever it says, its recovery moves, drops and
// makes nothing outside its folder, neither by a name that leaves it nor through a link.
#include "FuzzSupport.h"
#include "foundation/FileUnit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

QStringList tree(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir root;
    const QString outside = root.filePath(QStringLiteral("outside"));
    const QString folder = root.filePath(QStringLiteral("data"));
    QDir(folder).removeRecursively();
    QDir(outside).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/sub"));
    QDir().mkpath(outside + QStringLiteral("/sub"));
    writeFile(outside + QStringLiteral("/victim"), "keep");
    writeFile(folder + QStringLiteral("/a"), "a");
    writeFile(folder + QStringLiteral("/sub/b"), "b");
    QFile::link(outside, folder + QStringLiteral("/lnk"));
    QFile::link(outside + QStringLiteral("/victim"), folder + QStringLiteral("/sub/c"));
    const QString unit = folder + QStringLiteral("/.zf-unit-fuzz");
    QDir().mkdir(unit);
    const QByteArray journal = Fuzz::bytes(data, size);
    writeFile(unit + QStringLiteral("/journal"), journal);
    // The journal's first version is held beside its folder, the second inside it.
    writeFile(journal.startsWith("zunderfeld file unit 1") ? unit + QStringLiteral(".lck")
                                                           : unit + QStringLiteral("/lock"),
              QByteArray());
    FileUnit::recover(folder, FileUnit::Kind::Install);
    FileUnit::recover(folder, FileUnit::Kind::Restore, [](const QString &) { return false; });
    QFile kept(outside + QStringLiteral("/victim"));
    if (!kept.open(QIODevice::ReadOnly) || kept.readAll() != "keep" ||
        tree(outside) != QStringList{QStringLiteral("sub"), QStringLiteral("victim")} ||
        !tree(outside + QStringLiteral("/sub")).isEmpty())
        std::abort();
    return 0;
}
