/*
 * Reads and writes the [spawn] section of zunderfeld.ini in the program folder, where the
 * installed components' file names carry their versions. Reading cuts six characters out of a
 * stored name. Registering builds the names from a version, checks that the files exist, writes
 * the names and saves. Kinds are compared without regard to case; another kind reads as "_" and
 * changes nothing.
 */
#include "ComponentVersions.h"

#include "UpdateError.h"
#include "foundation/RunContext.h"
#include "platform/IniFile.h"

#include <QFileInfo>

namespace {

const QString kSpawn = QStringLiteral("spawn");
const QString kProg = QStringLiteral("RZFPROG");
const QString kMedia = QStringLiteral("RZFMEDIA");

bool isKind(const QString &kind, const QString &name)
{
    return kind.compare(name, Qt::CaseInsensitive) == 0;
}

IniFile spawnIni(const QString &progDir)
{
    return IniFile(progDir + QStringLiteral("zunderfeld.ini"));
}

// The six characters that follow the prefix of a file name, the name filled up with "0" first.
QString versionIn(QString fileName, qsizetype prefixLength)
{
    // Padding to 20 characters keeps mid() inside the name, so it always yields six characters:
    // "kelvorn000123.exe" becomes "kelvorn000123.exe000", and from 7 on that gives "000123".
    while (fileName.size() < 20)
        fileName += QLatin1Char('0');
    return fileName.mid(prefixLength, 6);
}

void requireFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw UpdateError(path + QStringLiteral(" nicht vorhanden!"));
}

} // namespace

QString GetComponentVersion(const QString &kind)
{
    const IniFile ini = spawnIni(ctx().progDir);
    if (isKind(kind, kProg))
        return versionIn(ini.readString(kSpawn, QStringLiteral("runexe"), QStringLiteral("kelvorn000000.exe")), 7);
    if (isKind(kind, kMedia))
        return versionIn(ini.readString(kSpawn, QStringLiteral("media"), QStringLiteral("media.lib")), 5);
    return QStringLiteral("_");
}

void RegisterComponentVersion(const QString &kind, const QString &version)
{
    const bool prog = isKind(kind, kProg);
    if (!prog && !isKind(kind, kMedia))
        return;
    // The version becomes part of file names that the launcher starts: it must not name another folder.
    if (version.contains(QLatin1Char('/')) || version.contains(QLatin1Char('\\')) || version.contains(QChar(0)))
        throw UpdateError(QStringLiteral("Ungültige Version: ") + version);

    const QString progDir = ctx().progDir;
    IniFile ini = spawnIni(progDir);
    if (prog) {
        const QString exe = QStringLiteral("kelvorn") + version + QStringLiteral(".exe");
        const QString config = QStringLiteral("config") + version + QStringLiteral(".lib");
        // Both files are checked before either name is written, so a missing one throws before
        // anything changes.
        requireFile(progDir + exe);
        requireFile(progDir + config);
        // The program file and its configuration archive always change together, with the same
        // version.
        ini.writeString(kSpawn, QStringLiteral("runexe"), exe);
        ini.writeString(kSpawn, QStringLiteral("config"), config);
    } else {
        const QString media = QStringLiteral("media") + version + QStringLiteral(".lib");
        requireFile(progDir + media);
        ini.writeString(kSpawn, QStringLiteral("media"), media);
    }
    // The written names reach the file here.
    ini.save();
}

bool CanUpdate()
{
    return true;
}

QString SpawnRunExe(const QString &progDir)
{
    // Has the same default as GetComponentVersion, so both read the same program file when runexe
    // is missing.
    return spawnIni(progDir).readString(kSpawn, QStringLiteral("runexe"), QStringLiteral("kelvorn000000.exe"));
}
