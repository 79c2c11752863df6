// Usage: zf_temp_dir_runner <base>
// Makes the run's private temp folder below base, puts a copy into it as a restore or an update does,
// prints the folder and waits for the end of its input. The tests kill it there.
#include "foundation/PrivateTempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString folder = PrivateTempDir::create(QString::fromLocal8Bit(argv[1]));
    QFile copy(folder + QStringLiteral("impdb.db"));
    if (folder.isEmpty() || !copy.open(QIODevice::WriteOnly) || copy.write(QByteArray(64 * 1024, 'x')) < 0)
        return 1;
    copy.close();
    std::puts(QFile::encodeName(folder).constData());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    PrivateTempDir::removeRecursively(folder);
    return 0;
}
