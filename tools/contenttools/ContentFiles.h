#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QFileDevice;
class QFileInfo;
class QSaveFile;

// File access of the content tools; every function that reads or writes throws FileError with the
// file's name and a German reason.
namespace ContentFiles {

QByteArray read(const QString &path);
// Writes through a temporary file, creating missing parent folders.
void write(const QString &path, const QByteArray &bytes);
// An INI file as the content's INI files are made on Windows: code page 1252, CR LF.
void writeIni(const QString &path, const QStringList &lines);

// For files written piece by piece: opens file for writing, creating missing parent folders; commit()
// puts it in place once it is complete.
void openForWriting(QSaveFile &file);
void commit(QSaveFile &file);
// Opens a regular file for reading.
void openForReading(QFileDevice &file);
// Why path (as the person gave it), a folder (folder) or a regular file, cannot be read, as a sentence
// naming it ("Der Ordner \"x\" ist nicht vorhanden."); empty when nothing can be seen in the way. A
// folder on the way that cannot be entered is named as such: what lies behind it may well be there.
QString whyUnreadable(const QString &path, bool folder);
// Why an entry found in a folder cannot be read: it or the folder is closed to this user; empty when
// it can be.
QString whyClosed(const QFileInfo &entry);
// Makes the folder path (as the person gave it) and the folders above it that are missing, as any folder is
// made (the umask decides its mode). Returns why it cannot, as a German sentence that names what stands in the
// way; empty when the folder is there.
QString makeFolders(const QString &path);
// Why the folder path could not be made, from the system's error number of mkdir or mkdtemp.
QString whyNoFolder(const QString &path, int error);
// Throws the error of a failed write to file (named path).
[[noreturn]] void writeFailed(const QString &path, const QFileDevice &file);

} // namespace ContentFiles
