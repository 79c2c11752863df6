#include "UpdatePackage.h"

#include "Launcher.h"
#include "UpdateError.h"
#include "foundation/FileUnit.h"
#include "foundation/Secrets.h"
#include "foundation/StrUtils.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/Cp1252.h"
#include "platform/ZipArchive.h"
#include "platform/ZipEntryStream.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

const QString kBakSuffix = QStringLiteral("$$$");

// Packages come encrypted with the package passwords; a file entry in the clear was not made by the
// update's source.
void requireEncrypted(const ZipArchive &archive)
{
    for (qsizetype i = 0; i < archive.entryCount(); ++i) {
        if (!archive.isEncrypted(i) && !archive.entryName(i).endsWith(QLatin1Char('/')))
            throw UpdateError(QStringLiteral("Das Archiv ") + QFileInfo(archive.path()).fileName() +
                              QStringLiteral(" ist nicht verschlüsselt: ") + archive.entryName(i) +
                              QStringLiteral(" liegt unverschlüsselt darin."));
    }
}

// content.sha holds two short lines; anything longer is no signature of ours and is not read.
constexpr quint64 kMaxShaSize = 64 * 1024;

// The text of content.sha (empty when it is missing, too long or unreadable: the signature test then
// fails).
QByteArray readSha(const ZipArchive &package)
{
    const qsizetype index = package.find(u"content.sha");
    if (index < 0 || package.entrySize(index) > kMaxShaSize)
        return QByteArray();
    try {
        return package.read(index);
    } catch (const ArchiveError &) {
        return QByteArray();
    }
}

// The SHA-1 of an entry in upper-case hexadecimal digits, read piece by piece.
QString sha1Hex(const ZipArchive &archive, qsizetype index, std::vector<char> &buffer)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    ZipEntryStream entry(archive, index);
    while (const qint64 n = entry.read(buffer.data(), qint64(buffer.size())))
        hash.addData(QByteArrayView(buffer.data(), n));
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

// Writes the entry to path piece by piece.
void extractEntry(const ZipArchive &archive, qsizetype index, const QString &path, std::vector<char> &buffer)
{
    const auto cannotWrite = [&path] {
        return FileError(QStringLiteral("Kann ") + path + QStringLiteral(" nicht schreiben."));
    };
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite();
    ZipEntryStream entry(archive, index);
    while (const qint64 n = entry.read(buffer.data(), qint64(buffer.size()))) {
        if (file.write(buffer.data(), n) != n)
            throw cannotWrite();
    }
    if (!file.flush())
        throw cannotWrite();
}

// Line 1 names the package (without regard to case), line 2 carries the digest of content.zip in
// upper-case hexadecimal digits. A digest line that is missing or too short fails: a package is
// never installed unchecked.
bool signatureMatches(const QString &packagePath, const QByteArray &sha, const QString &digest)
{
    const QStringList lines = Cp1252::decodeLenient(sha).split(QLatin1Char('\n'));
    const auto line = [&lines](qsizetype i) {
        QString text = lines.value(i);
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        return text;
    };
    if (UpperStr(line(0)) != UpperStr(QFileInfo(packagePath).fileName()))
        return false;
    return digest.size() == 40 && line(1).size() >= 40 && line(1).left(40) == digest;
}

// Writes every entry of the payload (content.zip, opened inside the package) below folder (with a
// trailing separator), creating the folders its paths name, each entry straight from the package to
// its file. Entries are always written as plain files.
void extractPayload(const ZipArchive &content, const QString &folder, std::vector<char> &buffer)
{
    requireEncrypted(content);
    // In archive order: the payload is read through from its start once.
    for (qsizetype i = 0; i < content.entryCount(); ++i) {
        QString name = content.entryName(i);
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString path = QDir::cleanPath(folder + name);
        // The archive refuses names that leave its tree; this keeps that promise visible here.
        if (!path.startsWith(folder))
            throw UpdateError(QStringLiteral("Ungültiger Pfad im Paket: ") + name);
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            continue;
        }
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw FileError(QStringLiteral("Kann den Ordner für ") + name + QStringLiteral(" nicht anlegen."));
        extractEntry(content, i, path, buffer);
    }
}

// The content archives among the payload's files (rel below folder) must open in the program as they
// are: one that its reader would refuse (names, encryption, sizes, texts, damage) is refused here,
// before anything is installed, rather than at the program's next start.
void checkContentArchives(const QString &folder, const QStringList &files)
{
    for (const QString &rel : files) {
        if (!rel.endsWith(QLatin1String(".lib"), Qt::CaseInsensitive))
            continue;
        try {
            TozmZipFileSys::CheckReadable(folder + rel);
        } catch (const ArchiveError &e) {
            // The work folder's path means nothing to the reader of the message.
            throw UpdateError(QStringLiteral("Das Programm könnte das Inhaltsarchiv ") + rel +
                              QStringLiteral(" des Pakets nicht lesen: ") +
                              QString(e.message()).replace(folder, QString()));
        }
    }
}

// The files below folder (with a trailing separator), as paths relative to it, in a fixed order.
QStringList listPayload(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        throw UpdateError(QStringLiteral("Ermitteln der Paketstruktur fehlgeschlagen!"));
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next().mid(folder.size()));
    std::sort(files.begin(), files.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return files;
}

bool existsOrIsLink(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The platform's form of a hidden or read-only file: a dot name, or no write permission for its owner.
bool isHiddenOrReadOnly(const QString &path)
{
    const QFileInfo info(path);
    return info.fileName().startsWith(QLatin1Char('.')) || !(info.permissions() & QFileDevice::WriteOwner);
}

// The backup name of dest: dest + "$$$", with "$$$" added again while that name is taken by a file
// of the payload (or a folder on its path) or by another backup, so a backup never overwrites, and is
// never mistaken for, a file that the package brings.
QString backupName(const QString &dest, const QStringList &taken)
{
    QString bak = AddBakSuffix(dest);
    const auto isTaken = [&taken](const QString &name) {
        const QString folder = name + QLatin1Char('/');
        return std::any_of(taken.begin(), taken.end(),
                           [&](const QString &t) { return t == name || t.startsWith(folder); });
    };
    while (isTaken(bak))
        bak = AddBakSuffix(bak);
    return bak;
}

// The file's modes as stored, without Qt's "User" flags, which say what the running user may do (for
// root everything) and would be written back as the owner's modes.
QFile::Permissions fileModes(const QString &path)
{
    return QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

bool isProgramFile(const QString &rel)
{
    const QString name = QFileInfo(rel).fileName();
    return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) || name == LauncherFileName();
}

// The modes of a new file: those the system gave the extracted file, and for a program file the right
// to run it for everyone who may read it.
QFile::Permissions newFilePermissions(const QString &extracted, const QString &rel)
{
    QFile::Permissions modes = fileModes(extracted);
    if (isProgramFile(rel)) {
        if (modes & QFileDevice::ReadOwner)
            modes |= QFileDevice::ExeOwner;
        if (modes & QFileDevice::ReadGroup)
            modes |= QFileDevice::ExeGroup;
        if (modes & QFileDevice::ReadOther)
            modes |= QFileDevice::ExeOther;
    }
    return modes;
}

} // namespace

PackageFileOps::~PackageFileOps() = default;

bool PackageFileOps::mayRemove(const QString &)
{
    return true;
}

bool PackageFileOps::mayRename(const QString &, const QString &)
{
    return true;
}

UpdatePackageInstaller::UpdatePackageInstaller(PackageFileOps *ops) : m_ops(ops)
{
    static PackageFileOps realOps;
    if (!m_ops)
        m_ops = &realOps;
}

QString UpdatePackageInstaller::install(const QString &packagePath, const QString &targetDir)
{
    // An installation that was killed is finished or undone first; its work folder goes.
    FileUnit::recover(targetDir, FileUnit::Kind::Install);
    const auto busy = [&targetDir] {
        return QStringLiteral("Im Programmordner %1 wird gerade eine andere Aktualisierung installiert. Bitte "
                              "versuchen Sie es noch einmal, wenn sie abgeschlossen ist.")
            .arg(AddBackslash(QDir::cleanPath(targetDir)));
    };
    if (FileUnit::isAnyAtWork(targetDir, FileUnit::Kind::Install))
        return busy();
    // The payload is unpacked into the unit's work folder in the program folder: each file reaches its
    // place by a rename, and a kill at any moment is finished or undone by the next start (the launcher)
    // or the next installation.
    FileUnit unit(targetDir, FileUnit::Kind::Install);
    // Looked at again once this unit is there, so that of two installations started at once at least
    // one sees the other.
    if (FileUnit::isAnyAtWork(targetDir, FileUnit::Kind::Install, unit.name()))
        return busy();
    unit.setMoveCheck([this](const QString &from, const QString &to) { return m_ops->mayRename(from, to); });
    // The payload goes from the package to its files piece by piece: memory stays small whatever the
    // package's size, and the work folder holds one copy of the payload, never content.zip beside it.
    std::vector<char> buffer(size_t(1) << 20);
    const ZipArchive package(packagePath, Cp1252::encode(Secrets::updateOuterPassword()), ZipArchive::kUpdateLimits);
    requireEncrypted(package);
    const qsizetype zipIndex = package.find(u"content.zip");
    if (zipIndex < 0)
        throw UpdateError(QStringLiteral("Das Paket ") + packagePath + QStringLiteral(" enthält kein content.zip."));
    // Opening the payload reads it through once (its directory lies at its end): the digest is taken on
    // the way. Where it does not open, the digest takes a pass of its own, which raises for a package
    // that cannot be read.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    quint64 hashed = 0;
    std::unique_ptr<ZipArchive> content;
    QString unpackError;
    try {
        content = std::make_unique<ZipArchive>(package, zipIndex, Cp1252::encode(Secrets::updateInnerPassword()),
                                               ZipArchive::kUpdateLimits, [&](QByteArrayView bytes) {
                                                   hash.addData(bytes);
                                                   hashed += quint64(bytes.size());
                                               });
    } catch (const ArchiveError &e) {
        unpackError = e.message();
    }
    const QString digest = content && hashed == package.entrySize(zipIndex)
                               ? QString::fromLatin1(hash.result().toHex().toUpper())
                               : sha1Hex(package, zipIndex, buffer);

    QString err = QStringLiteral("Das Datenpaket ist nicht korrekt signiert!");
    if (signatureMatches(packagePath, readSha(package), digest))
        err.clear();

    const QString payload = unit.workFolder() + QStringLiteral("a/");
    if (err.isEmpty()) {
        try {
            if (!content)
                throw ArchiveError(unpackError);
            if (!QDir().mkpath(payload))
                throw FileError(QStringLiteral("Kann ") + payload + QStringLiteral(" nicht anlegen."));
            extractPayload(*content, payload, buffer);
        } catch (const std::exception &e) {
            err = QStringLiteral("Fehler beim Entpacken des Pakets (") + QString::fromUtf8(e.what()) + QLatin1Char(')');
        }
    }
    if (!err.isEmpty())
        return err;

    // What each move stands for, to say which file failed.
    QStringList failures;
    try {
        const QString target = AddBackslash(targetDir);
        const SharedFolder folder(target);
        const QStringList files = listPayload(payload);
        checkContentArchives(payload, files);
        QStringList taken; // the payload's destinations and the backup names chosen so far
        for (const QString &rel : files)
            taken.append(target + rel);
        // Everything that can be checked is checked before the first file moves.
        for (const QString &rel : files) {
            const QString dest = target + rel;
            const QFileInfo existing(dest);
            // A folder under the name of a payload file is never moved aside.
            if (existing.isDir() && !existing.isSymLink())
                throw UpdateError(QStringLiteral("Kann ") + dest + QStringLiteral(" nicht anlegen."));
            std::optional<QFile::Permissions> kept;
            if (existsOrIsLink(dest)) {
                const QString bak = backupName(dest, taken);
                taken.append(bak);
                if (existsOrIsLink(bak) && (!m_ops->mayRemove(bak) || !folder.remove(folder.relativeOf(bak))))
                    throw UpdateError(QStringLiteral("Kann ") + bak + QStringLiteral(" nicht löschen!"));
                if (isHiddenOrReadOnly(dest))
                    throw UpdateError(QStringLiteral("Kann ") + dest +
                                      QStringLiteral(" nicht umbenennen (Hidden/Readonly)!"));
                kept = fileModes(dest);
                unit.addMove(dest, bak);
                unit.addDrop(bak);
                failures << QStringLiteral("Kann ") + dest + QStringLiteral(" nicht umbenennen (gesperrt)!");
            }
            // Zip entries carry no file modes: a replaced file keeps the modes of the one it replaces, a
            // new one gets the defaults, executable where it is a program file.
            QFile::setPermissions(payload + rel, kept ? *kept : newFilePermissions(payload + rel, rel));
            // A file without an older version stays even when the installation is rolled back.
            unit.addMove(payload + rel, dest, kept ? FileUnit::OnUndo::MoveBack : FileUnit::OnUndo::Keep);
            failures << QStringLiteral("Kann ") + dest + QStringLiteral(" nicht anlegen.");
        }
        unit.plan();
        try {
            unit.apply();
        } catch (const FileError &) {
            if (unit.failedMove() < 0)
                throw;
            throw UpdateError(failures.value(unit.failedMove()));
        }
        unit.commit();
        unit.verify();
        unit.finish();
    } catch (const std::exception &e) {
        // Roll-back: every replaced file back under its name.
        unit.undo();
        err = QString::fromUtf8(e.what());
    }
    return err;
}

QString InstallUpdatePackage(const QString &packagePath, const QString &targetDir)
{
    return UpdatePackageInstaller().install(packagePath, targetDir);
}

QString AddBakSuffix(const QString &path)
{
    return path + kBakSuffix;
}

QString StripBakSuffix(const QString &path)
{
    if (path.size() < 4 || !path.endsWith(kBakSuffix))
        return path;
    return path.chopped(kBakSuffix.size());
}
