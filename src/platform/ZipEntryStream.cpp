#include "ZipEntryStream.h"

#include "ZipArchive.h"
#include "ZipMethods.h"

#include <cstring>
#include <zip.h>

ZipEntryStream::ZipEntryStream(const ZipArchive &archive, qsizetype index) : m_archive(archive), m_index(index)
{
    const ZipArchive::Entry &entry = archive.m_entries[size_t(index)];
    if (entry.method == ZipMethods::Lzma || entry.method == ZipMethods::WavPack || entry.method == ZipMethods::Ppmd ||
        !ZipMethods::isReadable(entry.method)) {
        m_decoded = archive.read(index);
        return;
    }
    m_file = zip_fopen_index_encrypted(archive.m_zip, entry.zipIndex, 0, archive.m_password.constData());
    if (!m_file)
        archive.fail(entry, QStringLiteral("Falsches Kennwort oder beschädigte Daten (%1)")
                                .arg(archive.libzipReason(zip_strerror(archive.m_zip))));
}

ZipEntryStream::~ZipEntryStream()
{
    if (m_file)
        zip_fclose(m_file);
}

qint64 ZipEntryStream::read(char *data, qint64 max)
{
    if (!m_file) {
        const qint64 n = std::min<qint64>(max, m_decoded.size() - qint64(m_done));
        std::memcpy(data, m_decoded.constData() + m_done, size_t(n));
        m_done += quint64(n);
        return n;
    }
    const ZipArchive::Entry &entry = m_archive.m_entries[size_t(m_index)];
    // Reading on at the end lets libzip check the CRC there.
    const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(std::max<qint64>(max, 0)));
    if (n < 0)
        m_archive.fail(entry, QStringLiteral("Falsches Kennwort oder beschädigte Daten (%1)")
                                  .arg(m_archive.libzipReason(zip_file_strerror(m_file))));
    m_done += quint64(n);
    if (m_done > entry.size)
        m_archive.fail(
            entry, QStringLiteral("Falsches Kennwort oder beschädigte Daten (er ergibt mehr Daten, als er angibt)"));
    if (n == 0 && max > 0 && m_done != entry.size)
        m_archive.fail(
            entry, QStringLiteral("Falsches Kennwort oder beschädigte Daten (er ergibt weniger Daten, als er angibt)"));
    return qint64(n);
}
