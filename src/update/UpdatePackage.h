#pragma once

#include <QString>

// Installing an update package: a zip (outer password) holding "content.zip", the payload (a second
// zip, inner password, entries with relative paths below the target folder), and "content.sha", two
// lines: the package's file name and the SHA-1 of content.zip as 40 upper-case hexadecimal digits.

// Asked before the installer removes or renames a file of the target folder; false makes that step
// fail. The steps themselves never follow a link in the folder. Tests replace single answers.
class PackageFileOps
{
public:
    virtual ~PackageFileOps();
    virtual bool mayRemove(const QString &path);
    virtual bool mayRename(const QString &from, const QString &to);
};

class UpdatePackageInstaller
{
public:
    // ops: nullptr for the real file operations; otherwise must outlive the installer.
    explicit UpdatePackageInstaller(PackageFileOps *ops = nullptr);

    // Checks the package and lays its payload over targetDir. Every replaced file is first moved to its
    // backup name; on any failure the backups are put back. The payload is unpacked into a work folder
    // in targetDir, and the moves are one unit (FileUnit): a kill at any moment is finished or undone by
    // the next installation or the launcher. Returns "" when installed, else the error text. A package that cannot be
    // opened or read (missing, not a zip, wrong outer password, no content.zip) raises instead (UpdateError,
    // ArchiveError).
    QString install(const QString &packagePath, const QString &targetDir);

private:
    PackageFileOps *m_ops;
};

// UpdatePackageInstaller().install(packagePath, targetDir).
QString InstallUpdatePackage(const QString &packagePath, const QString &targetDir);

// The backup name of a file: the path + "$$$".
QString AddBakSuffix(const QString &path);
// The path without a trailing "$$$"; a path shorter than 4 characters, or without it, unchanged.
QString StripBakSuffix(const QString &path);
