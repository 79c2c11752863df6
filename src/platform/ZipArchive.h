#pragma once

#include "platform/AppException.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// An archive that cannot be opened, or an entry that cannot be read from it.
ZF_DECLARE_EXCEPTION(ArchiveError)

struct zip;
class ZipEntryStream;

// A zip archive opened read-only once and kept open until destruction. Entries are found through an
// index built at open that ignores ASCII case and reads "\" as "/". Reads the methods stored, deflate
// and bzip2 (libzip), LZMA, WavPack and PPMd, with traditional PKWARE encryption under the password given
// at open. An entry whose name leaves the archive or whose encryption is unknown fails the open; an
// entry that cannot be extracted (another method, damaged data) fails only its own read. A read never
// gives more than the size the entry declares, and the declared sizes are held to limits that fit the
// archive's use, so a small hostile archive cannot fill memory or disk. Messages are German.
class ZipArchive
{
public:
    // The largest entry and the largest sum of all entries (unpacked) that an archive may declare.
    struct Limits
    {
        quint64 entry;
        quint64 total;
    };
    // Content archives: pictures, sounds and clips are read one at a time.
    static constexpr Limits kContentLimits{quint64(256) << 20, quint64(8) << 30};
    // Update packages: the program's files, content archives among them, are all written out.
    static constexpr Limits kUpdateLimits{quint64(1) << 30, quint64(2) << 30};
    // Workbooks (XLSX): a look-up list or master data, read into memory whole.
    static constexpr Limits kWorkbookLimits{quint64(64) << 20, quint64(100) << 20};

    // Throws ArchiveError naming the archive (and the entry, where one is at fault).
    ZipArchive(const QString &path, const QByteArray &password, Limits limits = kContentLimits);
    // An archive read into memory before; name is the file as the messages call it. No password.
    struct Content
    {
        QByteArray bytes;
    };
    ZipArchive(const QString &name, Content content, Limits limits);
    // Entry `index` of outer, itself an archive, opened without a copy on disk or in memory: its bytes
    // are read from outer piece by piece, from the start again where the reader goes back. Opening it
    // reads it through once (its directory lies at its end); reading its entries in archive order once
    // more. seen, when given, gets every byte of it once, in order, as far as they have been read:
    // after the opening, all of them when its directory came last. outer must outlive it. Messages name
    // it by its entry name.
    ZipArchive(const ZipArchive &outer, qsizetype index, const QByteArray &password, Limits limits,
               std::function<void(QByteArrayView)> seen = {});
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    QString path() const { return m_path; }
    qsizetype entryCount() const { return qsizetype(m_entries.size()); }
    // The name as stored (code page 1252, or UTF-8 where the bytes are valid UTF-8: zip tools other than
    // ours write UTF-8 names), in archive order.
    QString entryName(qsizetype index) const { return m_entries[size_t(index)].name; }
    // Whether the entry's data is encrypted (with the password of the archive).
    bool isEncrypted(qsizetype index) const { return m_entries[size_t(index)].encrypted; }
    // The size the entry declares: a read gives exactly that many bytes or fails.
    quint64 entrySize(qsizetype index) const { return m_entries[size_t(index)].size; }
    // Index of the entry of that name, -1 when there is none. The first of names equal but for case wins.
    qsizetype find(QStringView name) const;
    // The entry's bytes, checked against its size and CRC. Throws ArchiveError for a wrong password,
    // damaged data (more or fewer bytes than declared among it) or a method it cannot read.
    QByteArray read(qsizetype index) const;

    // The form names are compared in: "\" turned into "/", ASCII letters in lower case.
    static QString lookupKey(QStringView name);

    // Why an archive with an entry of that name and those sizes (unpacked, and as stored, with its
    // encryption header) would not open under the limits, as a clause for "Der Eintrag ... kann nicht
    // gelesen werden: "; empty when it would. Writers of archives ask it too, so that they refuse what
    // the reader would.
    static QString entryRefusal(QStringView name, quint64 size, quint64 storedSize, Limits limits);
    // Opens the archive as the reader does and reads every entry through, keeping nothing: throws the
    // ArchiveError that opening it or reading one of its entries would raise. Memory stays small
    // whatever the sizes (bar the few methods decoded in memory, held to the entry limit).
    static void checkReadable(const QString &path, const QByteArray &password, Limits limits);

private:
    friend class ZipEntryStream;
    struct NestedSource;

    struct Entry
    {
        QString name;
        quint64 zipIndex = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint64 size = 0;
        quint64 compressedSize = 0;
        qint64 mtime = 0;
        bool encrypted = false;
    };

    void openDirectory(Limits limits);
    [[noreturn]] void fail(const Entry &entry, const QString &reason) const;
    // libzip's text of a failure, or, for an archive inside another, why reading the outer one failed.
    QString libzipReason(const char *text) const;
    void checkEntry(const Entry &entry, quint16 encryption, Limits limits) const;
    QByteArray readPayload(const Entry &entry, bool compressed, quint64 expected) const;

    QString m_path;
    QByteArray m_content; // the archive itself, when it is read from memory
    QByteArray m_password;
    // Where the archive lies inside another one: the source libzip reads it through.
    std::unique_ptr<NestedSource> m_nested;
    zip *m_zip = nullptr;
    std::vector<Entry> m_entries;
    QHash<QString, qsizetype> m_index;
};
