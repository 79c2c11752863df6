#include "ContentFiles.h"

#include "platform/AppException.h"
#include "platform/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ContentFiles {

namespace {

// The German reason why path could not be written, found from what stands in its way; Qt's own text
// only where none of them applies, after a German sentence.
QString writeReason(const QString &path, const QFileDevice &file)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("Unter diesem Namen steht ein Ordner.");
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("Der Ordner \"%1\" ist nicht vorhanden und kann nicht angelegt werden.")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isWritable() || (info.exists() && !info.isWritable()))
        return QStringLiteral("Es fehlt die Berechtigung, dort zu schreiben.");
    return QStringLiteral("Der Datenträger ist voll oder nicht beschreibbar (%1).").arg(file.errorString());
}

} // namespace

void writeFailed(const QString &path, const QFileDevice &file)
{
    throw FileError(
        QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2").arg(path, writeReason(path, file)));
}

void openForReading(QFileDevice &file)
{
    const QString path = file.fileName();
    if (!QFileInfo(path).isFile())
        throw FileError(
            QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: Sie ist nicht vorhanden oder keine Datei.")
                .arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(
            QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                .arg(path, QFileInfo(path).isReadable()
                               ? QStringLiteral("Das Öffnen ist fehlgeschlagen (%1).").arg(file.errorString())
                               : QStringLiteral("Es fehlt die Berechtigung.")));
}

QByteArray read(const QString &path)
{
    QFile f(path);
    openForReading(f);
    return f.readAll();
}

void openForWriting(QSaveFile &file)
{
    QDir().mkpath(QFileInfo(file.fileName()).absolutePath());
    if (!file.open(QIODevice::WriteOnly))
        writeFailed(file.fileName(), file);
}

void commit(QSaveFile &file)
{
    if (!file.commit())
        writeFailed(file.fileName(), file);
}

void write(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    openForWriting(f);
    if (f.write(bytes) != bytes.size())
        writeFailed(path, f);
    commit(f);
}

void writeIni(const QString &path, const QStringList &lines)
{
    write(path, Cp1252::encode(lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")));
}

} // namespace ContentFiles
