// Usage: zf_install_runner <package> <program folder>
// Installs an update package as the wizard does; prints "done" or the installer's reason. The tests
// kill it at each step.
#include "update/UpdatePackage.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    try {
        const QString err =
            InstallUpdatePackage(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]) + QLatin1Char('/'));
        std::puts(err.isEmpty() ? "done" : err.toLocal8Bit().constData());
        return err.isEmpty() ? 0 : 1;
    } catch (const std::exception &e) {
        std::printf("%s\n", e.what());
        return 1;
    }
}
