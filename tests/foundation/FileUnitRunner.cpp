// Usage: zf_file_unit_runner <folder> <count>
// Replaces the files f0 .. f<count-1> of the folder by new ones ("new <i>") as one unit, the way an
// installation does: each existing file moves aside to its name + "$$$", the new one moves in from the
// unit's work folder, the unit commits and drops the old ones. The tests kill it at each step.
#include "foundation/FileUnit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int count = QByteArray(argv[2]).toInt();
    try {
        FileUnit unit(folder);
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("f%1").arg(i);
            QFile staged(unit.workFolder() + name);
            if (!staged.open(QIODevice::WriteOnly) || staged.write("new " + QByteArray::number(i)) < 0)
                return 3;
            staged.close();
            const QString dest = folder + QLatin1Char('/') + name;
            if (QFileInfo::exists(dest)) {
                unit.addMove(dest, dest + QStringLiteral("$$$"));
                unit.addDrop(dest + QStringLiteral("$$$"));
            }
            unit.addMove(staged.fileName(), dest);
        }
        unit.plan();
        unit.apply();
        unit.commit();
        unit.finish();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
