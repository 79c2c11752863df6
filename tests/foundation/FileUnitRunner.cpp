// Usage: zf_file_unit_runner <folder> <count> [--pause]
//        zf_file_unit_runner <folder> --recover
// Replaces the files f0 .. f<count-1> of the folder by new ones ("new <i>") as one unit, the way an
// installation does: each existing file moves aside to its name + "$$$", the new one moves in from the
// unit's work folder, the unit commits and drops the old ones. The tests kill it at each step. With
// --pause it prints "applied" once the files have moved and waits for a line on its input before it
// commits, so that a test can act on the folder while the unit is at work. With --recover it finishes
// or undoes what a killed run left, as the launcher does.
#include "foundation/FileUnit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && !(argc == 4 && QByteArray(argv[3]) == "--pause"))
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (QByteArray(argv[2]) == "--recover") {
        FileUnit::recover(folder, FileUnit::Kind::Install);
        return 0;
    }
    const int count = QByteArray(argv[2]).toInt();
    try {
        FileUnit unit(folder, FileUnit::Kind::Install);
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
        if (argc == 4) {
            std::puts("applied");
            std::fflush(stdout);
            std::string line;
            std::getline(std::cin, line);
        }
        unit.commit();
        unit.verify();
        unit.finish();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
