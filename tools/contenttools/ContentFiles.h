#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// File access of the content tools; both throw FileError with the file's name.
namespace ContentFiles {

QByteArray read(const QString &path);
// Writes through a temporary file, creating missing parent folders.
void write(const QString &path, const QByteArray &bytes);
// An INI file as the content's INI files are made on Windows: code page 1252, CR LF.
void writeIni(const QString &path, const QStringList &lines);

} // namespace ContentFiles
