#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace Fuzz {

void initApplication(int *argc, char ***argv, bool gui)
{
    static std::unique_ptr<QCoreApplication> app;
    if (app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The readers log nothing worth reading here; libFuzzer's own output stays readable.
    qputenv("QT_LOGGING_RULES", "*=false");
    if (gui)
        app = std::make_unique<QGuiApplication>(*argc, *argv);
    else
        app = std::make_unique<QCoreApplication>(*argc, *argv);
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
