#include "UpdatePack.h"

#include "ArchivePacker.h"
#include "ContentFiles.h"
#include "ZipWriter.h"
#include "foundation/Secrets.h"
#include "platform/AppException.h"
#include "platform/Cp1252.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace UpdatePack {

namespace {

void checkVersion(const QString &version)
{
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    if (!sixDigits.match(version).hasMatch())
        throw FileError(QStringLiteral("Die Version \"%1\" hat nicht genau sechs Ziffern.").arg(version));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Kann %1 nicht lesen.").arg(path));
    return file.readAll();
}

// A content folder packed as an archive the program reads.
QByteArray packedFolder(const QString &folder, const QByteArray &password)
{
    if (!QFileInfo(folder).isDir())
        throw FileError(QStringLiteral("Der Ordner %1 ist nicht vorhanden.").arg(folder));
    const QTemporaryDir work;
    if (!work.isValid())
        throw FileError(QStringLiteral("Kann keinen temporären Ordner anlegen."));
    const QString archive = work.filePath(QStringLiteral("archive.lib"));
    ArchivePacker::packFolder(folder, archive, password);
    return readFile(archive);
}

quint32 freshSeed()
{
    return QRandomGenerator::system()->generate();
}

} // namespace

Passwords settingsPasswords()
{
    return {Cp1252::encode(Secrets::archivePassword()), Cp1252::encode(Secrets::updateOuterPassword()),
            Cp1252::encode(Secrets::updateInnerPassword())};
}

Component programComponent(const QString &version, const QString &programFile, const QString &configFolder,
                           const Passwords &passwords)
{
    checkVersion(version);
    return {
        QStringLiteral("RZFPROG"),
        version,
        QStringLiteral("Programm"),
        QStringLiteral("Programm und Testkonfiguration, Version ") + version,
        QStringLiteral("prog") + version + QStringLiteral(".zip"),
        {{QStringLiteral("kelvorn") + version + QStringLiteral(".exe"), readFile(programFile)},
         {QStringLiteral("config") + version + QStringLiteral(".lib"), packedFolder(configFolder, passwords.archive)}}};
}

Component mediaComponent(const QString &version, const QString &mediaFolder, const Passwords &passwords)
{
    checkVersion(version);
    return {
        QStringLiteral("RZFMEDIA"),
        version,
        QStringLiteral("Medien"),
        QStringLiteral("Bilder, Töne und Filme, Version ") + version,
        QStringLiteral("media") + version + QStringLiteral(".zip"),
        {{QStringLiteral("media") + version + QStringLiteral(".lib"), packedFolder(mediaFolder, passwords.archive)}}};
}

QByteArray package(const Component &component, const Passwords &passwords)
{
    ZipWriter inner(passwords.inner, freshSeed());
    for (const Component::File &file : component.files)
        inner.addFile(file.name, file.data);
    const QByteArray content = inner.finish();
    const QByteArray digest = QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex().toUpper();

    ZipWriter outer(passwords.outer, freshSeed());
    outer.addFile(QStringLiteral("content.zip"), content);
    outer.addFile(QStringLiteral("content.sha"), Cp1252::encode(component.packageFile) + "\r\n" + digest + "\r\n");
    return outer.finish();
}

QByteArray updateList(const QList<Component> &components)
{
    QString text = QStringLiteral("[RZF]\r\n");
    for (qsizetype i = 0; i < components.size(); ++i)
        text += QStringLiteral("%1=%2\r\n").arg(i + 1).arg(components[i].kind);
    for (const Component &c : components) {
        text += QStringLiteral("\r\n[%1]\r\naname=%2\r\nafile=%3\r\naver=%4\r\naverdisp=%4\r\nadesc=%5\r\n")
                    .arg(c.kind, c.name, c.packageFile, c.version, c.description);
    }
    return Cp1252::encode(text);
}

void writeSource(const QString &folder, const QList<Component> &components, const Passwords &passwords)
{
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Kann den Ordner %1 nicht anlegen.").arg(folder));
    const QDir target(folder);
    // The list last: a source is offered only once its packages are there.
    for (const Component &c : components)
        ContentFiles::write(target.filePath(c.packageFile), package(c, passwords));
    ContentFiles::write(target.filePath(QStringLiteral("upd.ini")), updateList(components));
}

} // namespace UpdatePack
