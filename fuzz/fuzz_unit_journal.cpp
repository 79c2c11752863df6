// The journal of a change to several files, as a data folder shared by several stations may hold it:
// whatever it says, its recovery moves and drops nothing outside its folder.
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
    QDir().mkpath(folder + QStringLiteral("/sub"));
    writeFile(outside, "keep");
    writeFile(folder + QStringLiteral("/a"), "a");
    writeFile(folder + QStringLiteral("/sub/b"), "b");
    const QString unit = folder + QStringLiteral("/.zf-unit-fuzz");
    QDir().mkdir(unit);
    writeFile(unit + QStringLiteral("/journal"), Fuzz::bytes(data, size));
    FileUnit::recover(folder);
    QFile kept(outside);
    if (!kept.open(QIODevice::ReadOnly) || kept.readAll() != "keep")
        std::abort();
    return 0;
}
