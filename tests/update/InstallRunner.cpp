// Usage: zf_install_runner <package> <program folder> [--pause]
// Installs an update package as the wizard does; prints "done" or the installer's reason. The tests
// kill it at each step. With --pause it prints "moving" before the first file moves and waits for a
// line on its input, so that a test can start another installation while this one is at work.
#include "update/UpdatePackage.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

class PausingOps final : public PackageFileOps
{
public:
    bool mayRename(const QString &, const QString &) override
    {
        if (!m_paused) {
            m_paused = true;
            std::puts("moving");
            std::fflush(stdout);
            std::string line;
            std::getline(std::cin, line);
        }
        return true;
    }

private:
    bool m_paused = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && !(argc == 4 && QByteArray(argv[3]) == "--pause"))
        return 2;
    PausingOps pausing;
    try {
        const QString err =
            UpdatePackageInstaller(argc == 4 ? &pausing : nullptr)
                .install(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]) + QLatin1Char('/'));
        std::puts(err.isEmpty() ? "done" : err.toLocal8Bit().constData());
        return err.isEmpty() ? 0 : 1;
    } catch (const std::exception &e) {
        std::printf("%s\n", e.what());
        return 1;
    }
}
