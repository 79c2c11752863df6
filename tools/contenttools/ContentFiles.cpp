#include "ContentFiles.h"

#include "platform/AppException.h"
#include "platform/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ContentFiles {

QByteArray read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden. %2").arg(path, f.errorString()));
    return f.readAll();
}

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw FileError(
            QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden. %2").arg(path, f.errorString()));
}

void writeIni(const QString &path, const QStringList &lines)
{
    write(path, Cp1252::encode(lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")));
}

} // namespace ContentFiles
