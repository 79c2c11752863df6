#pragma once

#include "platform/ZipArchive.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class QTemporaryDir;

// Makes update sources: the packages and the update list upd.ini of a folder that the update wizard
// reads (or that an update server hands out: upd.ini as the list, the folder as the package location).
// Everything goes file by file from disk to disk, so memory stays small whatever the content's size;
// what the installer or the program's reader would refuse is refused here, in German.
namespace UpdatePack {

// One offered component and the files its package lays into the program folder.
struct Component
{
    struct File
    {
        QString name; // the name in the program folder
        QString path; // where it is now
    };
    QString kind;        // RZFPROG or RZFMEDIA
    QString version;     // six digits
    QString name;        // shown in the offer
    QString description; // shown in the offer, HTML allowed
    QString packageFile; // file name of the package in the source folder
    QList<File> files;
    // Holds the archives packed for the component as long as it lives.
    std::shared_ptr<QTemporaryDir> work;
    // The limits of the installer that takes the package.
    ZipArchive::Limits installer = ZipArchive::kUpdateLimits;
};

struct Passwords
{
    QByteArray archive; // of the content archives
    QByteArray outer;   // of the package
    QByteArray inner;   // of content.zip inside it
};

// The passwords of the settings (their built-in values unless changed), in code page 1252.
Passwords settingsPasswords();

// RZFPROG: the program file as kelvorn<version>.exe and the configuration folder packed as
// config<version>.lib, in the package prog<version>.zip. Throws FileError naming the file or folder as
// given: at once where the installer would surely refuse the package (the program file too large),
// else as soon as packing shows it (the archive grows past what the installer takes).
Component programComponent(const QString &version, const QString &programFile, const QString &configFolder,
                           const Passwords &passwords, ZipArchive::Limits installer = ZipArchive::kUpdateLimits);
// RZFMEDIA: the media folder packed as media<version>.lib, in the package media<version>.zip.
Component mediaComponent(const QString &version, const QString &mediaFolder, const Passwords &passwords,
                         ZipArchive::Limits installer = ZipArchive::kUpdateLimits);

// Writes the package to path: content.zip (the files, under the inner password) and content.sha (the
// package's file name and the SHA-1 of content.zip in upper-case hexadecimal digits), both under the
// outer password. Throws FileError naming the package.
void writePackage(const Component &component, const Passwords &passwords, const QString &path);
// The update list offering the components, in their order, in code page 1252.
QByteArray updateList(const QList<Component> &components);

// Writes the packages and upd.ini into folder (created when missing). Throws FileError.
void writeSource(const QString &folder, const QList<Component> &components, const Passwords &passwords);

} // namespace UpdatePack
