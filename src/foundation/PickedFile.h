#pragma once

#include <QFile>
#include <QString>

class CopyProgress;

// A file that a person picked to be read: a backup, a workbook, the list and packages of an update
// folder. Only a regular file is read, once links are followed: a folder, a FIFO, a socket or a device
// (a link to /dev/zero among them) is refused before anything is read, and opening never waits for a
// writer. Nothing is read past the size the file had when it was opened, so a file that grows meanwhile
// cannot fill memory or disk. Every failure throws FileError with a German message naming the file.
class PickedFile
{
public:
    explicit PickedFile(const QString &path);
    ~PickedFile();
    PickedFile(const PickedFile &) = delete;
    PickedFile &operator=(const PickedFile &) = delete;

    const QString &path() const { return m_path; }
    // The size when it was opened.
    qint64 size() const { return m_size; }
    // The first bytes (fewer when the file is shorter), read without moving the position of readAll.
    QByteArray head(qint64 bytes) const;
    // Whether the file has holes: ranges that were never written and that take no room on the disk (a
    // sparse file). False where the file system cannot tell.
    bool hasHoles() const;
    // The whole content; a file larger than maxBytes is refused before anything is read.
    QByteArray readAll(qint64 maxBytes);
    // Copies the content to target, which is replaced only by a complete copy. With progress: in small
    // blocks, reporting each and letting the application process events, as CopyFileWithProgress does.
    void copyTo(const QString &target, CopyProgress *progress = nullptr);

private:
    QString shownName() const;

    QString m_path;
    QFile m_file;
    qint64 m_size = 0;
};
