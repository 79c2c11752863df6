/*
 * Builds update packages and the list that offers them. programComponent and mediaComponent check
 * the six-digit version and pack content folders into encrypted archives inside a temporary work
 * folder held by the returned Component. writePackage puts the component's files into an inner
 * encrypted content.zip, hashes it with SHA-1, and wraps it together with the hash file in an
 * outer encrypted zip. Entries are held to the installer's limits as they are written, so a
 * package the program would refuse is not committed. writeSource writes all packages of a source
 * folder and only then its upd.ini list.
 */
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
#include <QSaveFile>
#include <QTemporaryDir>

namespace UpdatePack {

namespace {

void checkVersion(const QString &version)
{
    // Exactly six digits: 010203 passes, 10203 and 0102034 do not.
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    if (!sixDigits.match(version).hasMatch())
        throw FileError(QStringLiteral("Die Version \"%1\" hat nicht genau sechs Ziffern.").arg(version));
}

std::shared_ptr<QTemporaryDir> workFolder()
{
    // Shared, so the folder and the archives packed into it stay as long as any Component copy
    // holds it.
    auto work = std::make_shared<QTemporaryDir>();
    if (!work->isValid())
        throw FileError(QStringLiteral("Kann keinen temporären Ordner anlegen."));
    return work;
}

// The phrase that closes the refusal messages below.
const QString kInstalled = QStringLiteral("die das Programm aus einem Paket installiert");

// A content folder packed as an archive the program reads, in the component's work folder. The
// archive is an entry of the package: it may not grow past the installer's limit for one.
Component::File packedFolder(const QString &folder, const QString &name, const QByteArray &password,
                             const QTemporaryDir &work, ZipArchive::Limits installer)
{
    const QString archive = work.filePath(name);
    // The archive's own entries are held to the content limits, and the archive as a whole to the
    // installer's limit for one entry.
    ArchivePacker::packFolder(folder, archive, password, ZipArchive::kContentLimits, {installer.entry, kInstalled});
    return {name, archive};
}

// A file of the package: entry name and where it is, held to the installer's limits as it is added.
// What the person gave is checked before it is packed; a refusal here names the package.
void addChecked(ZipWriter &writer, const QString &name, const QString &path, const QString &package,
                ZipArchive::Limits installer)
{
    QFile file(path);
    ContentFiles::openForReading(file);
    // The check runs twice: before adding, on the file's size alone, and after adding, on the
    // stored size addFile returns.
    const auto check = [&](quint64 stored) {
        const QString refusal = ZipArchive::entryRefusal(name, quint64(file.size()), stored, installer);
        if (!refusal.isEmpty())
            throw FileError(QStringLiteral("Das Paket %1 wird nicht geschrieben: Den Eintrag \"%2\" würde das "
                                           "Programm nicht installieren. %3.")
                                .arg(package, name, refusal));
    };
    check(0);
    check(writer.addFile(name, file));
}

// The SHA-1 of the file in upper-case hexadecimal digits.
QByteArray sha1Hex(const QString &path)
{
    QFile file(path);
    ContentFiles::openForReading(file);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Fails when the file cannot be read to its end.
    if (!hash.addData(&file))
        throw FileError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(path));
    // 40 hexadecimal digits for the 20-byte digest.
    return hash.result().toHex().toUpper();
}

quint32 freshSeed()
{
    // A seed from the system generator, new for each archive written.
    return QRandomGenerator::system()->generate();
}

} // namespace

Passwords settingsPasswords()
{
    // Field order is archive, outer, inner, as the Passwords aggregate expects.
    return {Cp1252::encode(Secrets::archivePassword()), Cp1252::encode(Secrets::updateOuterPassword()),
            Cp1252::encode(Secrets::updateInnerPassword())};
}

Component programComponent(const QString &version, const QString &programFile, const QString &configFolder,
                           const Passwords &passwords, ZipArchive::Limits installer)
{
    checkVersion(version);
    const QString unreadable = ContentFiles::whyUnreadable(programFile, false);
    if (!unreadable.isEmpty())
        throw FileError(unreadable);
    // The program file goes into the package as it is: its size alone can refuse it, before the
    // configuration is packed.
    const QString programName = QStringLiteral("kelvorn") + version + QStringLiteral(".exe");
    // Checked before the work folder and the packing, so an oversized program stops the build
    // before any work is done.
    ArchivePacker::checkEntry(programFile, programName, quint64(QFileInfo(programFile).size()), 0, installer);
    const std::shared_ptr<QTemporaryDir> work = workFolder();
    // The aggregate order is kind, version, name, description, package file, files, work folder
    // and limits.
    return {QStringLiteral("RZFPROG"),
            version,
            QStringLiteral("Programm"),
            QStringLiteral("Programm und Testkonfiguration, Version ") + version,
            QStringLiteral("prog") + version + QStringLiteral(".zip"),
            {{programName, programFile},
             packedFolder(configFolder, QStringLiteral("config") + version + QStringLiteral(".lib"), passwords.archive,
                          *work, installer)},
            work,
            installer};
}

Component mediaComponent(const QString &version, const QString &mediaFolder, const Passwords &passwords,
                         ZipArchive::Limits installer)
{
    checkVersion(version);
    const std::shared_ptr<QTemporaryDir> work = workFolder();
    return {QStringLiteral("RZFMEDIA"),
            version,
            QStringLiteral("Medien"),
            QStringLiteral("Bilder, Töne und Filme, Version ") + version,
            QStringLiteral("media") + version + QStringLiteral(".zip"),
            {packedFolder(mediaFolder, QStringLiteral("media") + version + QStringLiteral(".lib"), passwords.archive,
                          *work, installer)},
            work,
            installer};
}

void writePackage(const Component &component, const Passwords &passwords, const QString &path)
{
    const ZipArchive::Limits &installer = component.installer;
    const auto tooLarge = [&](quint64 limit) {
        return FileError(
            QStringLiteral("Das Paket %1 wird nicht geschrieben: Seine Dateien ergeben mehr als die %2 MB, %3.")
                .arg(path)
                .arg(limit >> 20)
                .arg(kInstalled));
    };
    quint64 total = 0;
    // The raw sizes are summed before anything is written, so a component past the installer's
    // total limit fails at once.
    for (const Component::File &file : component.files)
        total += quint64(QFileInfo(file.path).size());
    if (total > installer.total)
        throw tooLarge(installer.total);
    const std::shared_ptr<QTemporaryDir> work = workFolder();
    const QString contentZip = work->filePath(QStringLiteral("content.zip"));
    {
        QSaveFile content(contentZip);
        ContentFiles::openForWriting(content);
        ZipWriter inner(content, passwords.inner, freshSeed());
        // content.zip is itself an entry of the package.
        inner.setMaxSize(installer.entry);
        try {
            for (const Component::File &file : component.files)
                addChecked(inner, file.name, file.path, path, installer);
        } catch (const ArchiveTooLargeError &) {
            throw tooLarge(installer.entry);
        }
        inner.finishFile();
        ContentFiles::commit(content);
    }
    const QByteArray digest = sha1Hex(contentZip);

    QSaveFile package(path);
    ContentFiles::openForWriting(package);
    ZipWriter outer(package, passwords.outer, freshSeed());
    addChecked(outer, QStringLiteral("content.zip"), contentZip, path, installer);
    // content.sha holds the package file name and the digest of content.zip as two CRLF lines in
    // CP1252.
    outer.addFile(QStringLiteral("content.sha"), Cp1252::encode(component.packageFile) + "\r\n" + digest + "\r\n");
    outer.finishFile();
    ContentFiles::commit(package);
}

QByteArray updateList(const QList<Component> &components)
{
    QString text = QStringLiteral("[RZF]\r\n");
    // The [RZF] section numbers the kinds from 1, so two components give 1=RZFPROG and 2=RZFMEDIA.
    for (qsizetype i = 0; i < components.size(); ++i)
        text += QStringLiteral("%1=%2\r\n").arg(i + 1).arg(components[i].kind);
    for (const Component &c : components) {
        // The version fills both aver and averdisp.
        text += QStringLiteral("\r\n[%1]\r\naname=%2\r\nafile=%3\r\naver=%4\r\naverdisp=%4\r\nadesc=%5\r\n")
                    .arg(c.kind, c.name, c.packageFile, c.version, c.description);
    }
    return Cp1252::encode(text);
}

void writeSource(const QString &folder, const QList<Component> &components, const Passwords &passwords)
{
    // A folder that cannot be created stops the source before any package is written.
    if (const QString why = ContentFiles::makeFolders(folder); !why.isEmpty())
        throw FileError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden: %2").arg(folder, why));
    const QDir target(folder);
    // The list last: a source is offered only once its packages are there.
    for (const Component &c : components)
        writePackage(c, passwords, target.filePath(c.packageFile));
    ContentFiles::write(target.filePath(QStringLiteral("upd.ini")), updateList(components));
}

} // namespace UpdatePack
