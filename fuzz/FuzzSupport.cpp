#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdlib>
#include <unistd.h>

namespace Fuzz {

void initApplication(int *argc, char ***argv, bool gui)
{
    static QCoreApplication *app = nullptr;
    if (app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The readers log nothing worth reading here; libFuzzer's own output stays readable.
    qputenv("QT_LOGGING_RULES", "*=false");
    // The application lives as long as the process and is never destroyed: libFuzzer ends with exit(),
    // and Qt's teardown from an exit handler crashes.
    static int appArgc = 1;
    static char *appArgv[] = {(*argv)[0], nullptr};
    (void)argc;
    if (gui)
        app = new QGuiApplication(appArgc, appArgv);
    else
        app = new QCoreApplication(appArgc, appArgv);
}

QString writeInput(const uint8_t *data, size_t size, const char *suffix)
{
    static const QString base =
        QDir::temp().filePath(QStringLiteral("zf-fuzz-%1").arg(::getpid()) + QString::fromLatin1(suffix));
    QFile file(base);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    return base;
}

} // namespace Fuzz
