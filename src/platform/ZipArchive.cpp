#include "ZipArchive.h"

#include "Cp1252.h"
#include "ZipMethods.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <zip.h>
#include <zlib.h>

namespace {

// The error text libzip gives; it follows a German sentence.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// A name that would point outside the archive's own tree when extracted or looked up in a folder.
bool leavesTree(const QString &key)
{
    if (key.startsWith(QLatin1Char('/')) || (key.size() >= 2 && key[1] == QLatin1Char(':')))
        return true;
    for (const QStringView part : QStringView(key).split(QLatin1Char('/'))) {
        if (part == QLatin1String(".."))
            return true;
    }
    return false;
}

ArchiveError notAnArchive(const QString &name, int code)
{
    return ArchiveError(
        QStringLiteral("Das Archiv \"%1\" kann nicht geöffnet werden: Es ist beschädigt oder kein Zip-Archiv (%2).")
            .arg(name, zipErrorText(code)));
}

QString megabytes(quint64 bytes)
{
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

} // namespace

ZipArchive::ZipArchive(const QString &path, const QByteArray &password, Limits limits)
    : m_path(path), m_password(password)
{
    if (!QFileInfo(path).isFile())
        throw ArchiveError(QStringLiteral("Das Archiv \"%1\" wurde nicht gefunden.").arg(path));
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_zip)
        throw notAnArchive(path, code);
    readEntries(limits);
}

ZipArchive::ZipArchive(const QString &name, Content content, Limits limits)
    : m_path(name), m_content(std::move(content.bytes))
{
    zip_error_t error;
    zip_error_init(&error);
    // The buffer stays with the archive, unchanged, for as long as libzip reads it.
    zip_source_t *source = zip_source_buffer_create(m_content.constData(), zip_uint64_t(m_content.size()), 0, &error);
    if (source) {
        m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!m_zip)
            zip_source_free(source);
    }
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (!m_zip)
        throw notAnArchive(name, code);
    readEntries(limits);
}

void ZipArchive::readEntries(Limits limits)
{
    const QString &path = m_path;
    try {
        const zip_int64_t count = zip_get_num_entries(m_zip, 0);
        m_entries.reserve(size_t(std::max<zip_int64_t>(count, 0)));
        m_index.reserve(qsizetype(count));
        quint64 total = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            const char *raw = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
            if (!raw || zip_stat_index(m_zip, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) != 0)
                throw ArchiveError(
                    QStringLiteral("Das Archiv \"%1\" kann nicht geöffnet werden: Es ist beschädigt (%2).")
                        .arg(path, QString::fromLocal8Bit(zip_strerror(m_zip))));
            Entry entry;
            entry.name = Cp1252::decodeLenient(raw);
            entry.zipIndex = zip_uint64_t(i);
            entry.method = st.comp_method;
            entry.crc = st.crc;
            entry.size = st.size;
            entry.compressedSize = st.comp_size;
            entry.encrypted = st.encryption_method != ZIP_EM_NONE;
            checkEntry(entry, st.encryption_method);
            if (entry.size > limits.entry || entry.compressedSize > limits.entry)
                fail(entry, QStringLiteral("Er ist zu groß (%1 MB, höchstens %2 MB sind erlaubt)")
                                .arg(megabytes(std::max(entry.size, entry.compressedSize)), megabytes(limits.entry)));
            // Each entry is at most its declared size, so this sum bounds all that can come out.
            total += entry.size;
            if (total > limits.total)
                throw ArchiveError(
                    QStringLiteral("Das Archiv \"%1\" ist zu groß: Seine Einträge ergeben ausgepackt mehr "
                                   "als die erlaubten %2 MB.")
                        .arg(path, megabytes(limits.total)));
            // The first of several names that differ only in case wins.
            const QString key = lookupKey(entry.name);
            if (!m_index.contains(key))
                m_index.insert(key, qsizetype(m_entries.size()));
            m_entries.push_back(std::move(entry));
        }
    } catch (...) {
        zip_discard(m_zip);
        throw;
    }
}

ZipArchive::~ZipArchive()
{
    m_password.fill('\0');
    zip_discard(m_zip);
}

QString ZipArchive::lookupKey(QStringView name)
{
    QString key = name.toString();
    for (QChar &c : key) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            c = QLatin1Char('/');
        else if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + (u'a' - u'A')));
    }
    return key;
}

qsizetype ZipArchive::find(QStringView name) const
{
    return m_index.value(lookupKey(name), -1);
}

void ZipArchive::fail(const Entry &entry, const QString &reason) const
{
    throw ArchiveError(QStringLiteral("Der Eintrag \"%1\" im Archiv \"%2\" kann nicht gelesen werden: %3.")
                           .arg(entry.name, m_path, reason));
}

void ZipArchive::checkEntry(const Entry &entry, quint16 encryption) const
{
    if (leavesTree(lookupKey(entry.name)))
        fail(entry, QStringLiteral("Sein Name führt aus dem Ordner des Archivs hinaus"));
    if (encryption != ZIP_EM_NONE && encryption != ZIP_EM_TRAD_PKWARE)
        fail(entry, QStringLiteral("Er ist mit einem unbekannten Verfahren (%1) verschlüsselt").arg(encryption));
}

QByteArray ZipArchive::read(qsizetype index) const
{
    const Entry &entry = m_entries[size_t(index)];
    if (!ZipMethods::isReadable(entry.method))
        fail(entry, QStringLiteral("Er ist mit einem Verfahren gepackt, das nicht gelesen werden kann (%1)")
                        .arg(ZipMethods::describe(entry.method)));
    // libzip decrypts every entry and decompresses its own methods (checking the CRC); the other three
    // come out still compressed and are decoded and checked here.
    const bool ownDecoder =
        entry.method == ZipMethods::Lzma || entry.method == ZipMethods::WavPack || entry.method == ZipMethods::Ppmd;
    QByteArray data = readPayload(entry, ownDecoder, ownDecoder ? entry.compressedSize : entry.size);
    if (!ownDecoder)
        return data;
    try {
        switch (entry.method) {
        case ZipMethods::Lzma:
            data = ZipMethods::decodeLzma(data, entry.size);
            break;
        case ZipMethods::WavPack:
            data = ZipMethods::decodeWavPack(data, entry.size);
            break;
        default:
            data = ZipMethods::decodePpmd(data, entry.size, entry.crc);
            break;
        }
    } catch (const ArchiveError &e) {
        fail(entry, QStringLiteral("Falsches Kennwort oder beschädigte Daten (%1)").arg(e.message()));
    }
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()));
    if (crc != entry.crc)
        fail(entry, QStringLiteral("Falsches Kennwort oder beschädigte Daten (Prüfsummenfehler)"));
    return data;
}

QByteArray ZipArchive::readPayload(const Entry &entry, bool compressed, quint64 expected) const
{
    using FileHandle = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;
    FileHandle file(
        zip_fopen_index_encrypted(m_zip, entry.zipIndex, compressed ? ZIP_FL_COMPRESSED : 0, m_password.constData()),
        &zip_fclose);
    if (!file)
        fail(entry, QStringLiteral("Falsches Kennwort oder beschädigte Daten (%1)")
                        .arg(QString::fromLocal8Bit(zip_strerror(m_zip))));
    // One byte more than declared, so the last read reaches the end, where libzip checks the CRC; a
    // byte in that place means the entry holds more than it declares, and inflating stops there.
    QByteArray data(qsizetype(expected) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == data.size())
            fail(entry,
                 QStringLiteral("Falsches Kennwort oder beschädigte Daten (er ergibt mehr Daten, als er angibt)"));
        const zip_int64_t n = zip_fread(file.get(), data.data() + used, zip_uint64_t(data.size() - used));
        if (n < 0)
            fail(entry, QStringLiteral("Falsches Kennwort oder beschädigte Daten (%1)")
                            .arg(QString::fromLocal8Bit(zip_file_strerror(file.get()))));
        if (n == 0)
            break;
        used += qsizetype(n);
    }
    data.truncate(used);
    return data;
}
