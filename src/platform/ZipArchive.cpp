#include "ZipArchive.h"

#include "Cp1252.h"
#include "ZipEntryStream.h"
#include "ZipMethods.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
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

ArchiveError notAnArchive(const QString &name, const QString &reason)
{
    return ArchiveError(
        QStringLiteral("Das Archiv \"%1\" kann nicht geöffnet werden: Es ist beschädigt oder kein Zip-Archiv (%2).")
            .arg(name, reason));
}

QString megabytes(quint64 bytes)
{
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

} // namespace

// The bytes of an entry of another archive as a seekable libzip source. It reads forward through a
// ZipEntryStream and starts that again from the beginning when asked for an earlier place: libzip
// reads an archive's directory at its end and then its entries in order, so few restarts are needed.
// An archive laid out so that reading it would start over and over (entries in another order than
// their directory's, or on top of each other) fails once about four passes are spent, rather than
// taking hours.
struct ZipArchive::NestedSource
{
    const ZipArchive &outer;
    qsizetype index;
    quint64 size;
    quint64 pos = 0;
    std::unique_ptr<ZipEntryStream> stream;
    quint64 streamPos = 0;
    zip_error_t error;
    // Why reading the outer archive failed, in its German words.
    QString failure;
    // Gets the bytes the first time the stream passes them; seenUpTo of them so far.
    std::function<void(QByteArrayView)> seen;
    quint64 seenUpTo = 0;
    // All bytes taken from streams so far, and how many may be.
    quint64 decoded = 0;
    quint64 budget;

    NestedSource(const ZipArchive &archive, qsizetype entry, std::function<void(QByteArrayView)> observer)
        : outer(archive), index(entry), size(archive.entrySize(entry)), seen(std::move(observer)),
          budget(4 * size + (quint64(1) << 20))
    {
        zip_error_init(&error);
    }

    // n bytes at data came from the stream.
    void passed(const char *data, qint64 n)
    {
        if (seen && streamPos == seenUpTo && n > 0) {
            seen(QByteArrayView(data, n));
            seenUpTo += quint64(n);
        }
        streamPos += quint64(n);
        decoded += quint64(n);
        if (decoded > budget)
            throw ArchiveError(QStringLiteral("Das Archiv \"%1\" ist so angelegt, dass es wieder und wieder von vorn "
                                              "gelesen werden müsste")
                                   .arg(outer.entryName(index)));
    }
    ~NestedSource() { zip_error_fini(&error); }
    NestedSource(const NestedSource &) = delete;
    NestedSource &operator=(const NestedSource &) = delete;

    zip_int64_t read(char *data, zip_uint64_t length)
    {
        if (pos >= size)
            return 0;
        if (!stream || streamPos > pos) {
            stream.reset();
            stream = std::make_unique<ZipEntryStream>(outer, index);
            streamPos = 0;
        }
        while (streamPos < pos) {
            char skipped[16384];
            const qint64 n = stream->read(skipped, qint64(std::min<quint64>(sizeof skipped, pos - streamPos)));
            // The stream ends only at the declared size, which lies beyond pos.
            if (n == 0)
                outer.fail(outer.m_entries[size_t(index)], QStringLiteral("Er endet zu früh"));
            passed(skipped, n);
        }
        const qint64 n = stream->read(data, qint64(std::min<quint64>(length, size - pos)));
        passed(data, n);
        pos += quint64(n);
        // Reading on at the end makes the stream check the entry's size and CRC.
        char end;
        if (streamPos == size)
            stream->read(&end, 1);
        return zip_int64_t(n);
    }

    static zip_int64_t callback(void *self, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto *source = static_cast<NestedSource *>(self);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            source->pos = 0;
            return 0;
        case ZIP_SOURCE_READ:
            // No exception may cross libzip.
            try {
                return source->read(static_cast<char *>(data), length);
            } catch (const AppException &e) {
                source->failure = e.message();
            } catch (const std::exception &e) {
                source->failure = QString::fromLocal8Bit(e.what());
            }
            zip_error_set(&source->error, ZIP_ER_READ, 0);
            return -1;
        case ZIP_SOURCE_CLOSE:
            source->stream.reset();
            return 0;
        case ZIP_SOURCE_STAT: {
            auto *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source->error);
            if (!st)
                return -1;
            zip_stat_init(st);
            st->size = source->size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source->error, data, length);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t to =
                zip_source_seek_compute_offset(source->pos, source->size, data, length, &source->error);
            if (to < 0)
                return -1;
            source->pos = zip_uint64_t(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return zip_int64_t(source->pos);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

ZipArchive::ZipArchive(const QString &path, const QByteArray &password, Limits limits)
    : m_path(path), m_password(password)
{
    if (!QFileInfo(path).isFile())
        throw ArchiveError(QStringLiteral("Das Archiv \"%1\" wurde nicht gefunden.").arg(path));
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_zip)
        throw notAnArchive(path, zipErrorText(code));
    openDirectory(limits);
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
        throw notAnArchive(name, zipErrorText(code));
    openDirectory(limits);
}

ZipArchive::ZipArchive(const ZipArchive &outer, qsizetype index, const QByteArray &password, Limits limits,
                       std::function<void(QByteArrayView)> seen)
    : m_path(outer.entryName(index)), m_password(password),
      m_nested(std::make_unique<NestedSource>(outer, index, std::move(seen)))
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_function_create(&NestedSource::callback, m_nested.get(), &error);
    if (source)
        m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!m_zip) {
        QString reason =
            m_nested->failure.isEmpty() ? QString::fromLocal8Bit(zip_error_strerror(&error)) : m_nested->failure;
        if (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        zip_error_fini(&error);
        if (source)
            zip_source_free(source);
        throw notAnArchive(m_path, reason);
    }
    zip_error_fini(&error);
    openDirectory(limits);
}

void ZipArchive::openDirectory(Limits limits)
{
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
                        .arg(m_path, libzipReason(zip_strerror(m_zip))));
            Entry entry;
            entry.name = Cp1252::decodeLenient(raw);
            entry.zipIndex = zip_uint64_t(i);
            entry.method = st.comp_method;
            entry.crc = st.crc;
            entry.size = st.size;
            entry.compressedSize = st.comp_size;
            entry.mtime = qint64(st.mtime);
            entry.encrypted = st.encryption_method != ZIP_EM_NONE;
            checkEntry(entry, st.encryption_method, limits);
            // Each entry is at most its declared size, so this sum bounds all that can come out.
            total += entry.size;
            if (total > limits.total)
                throw ArchiveError(
                    QStringLiteral("Das Archiv \"%1\" ist zu groß: Seine Einträge ergeben ausgepackt mehr "
                                   "als die erlaubten %2 MB.")
                        .arg(m_path, megabytes(limits.total)));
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

QString ZipArchive::entryRefusal(QStringView name, quint64 size, quint64 storedSize, Limits limits)
{
    if (leavesTree(lookupKey(name)))
        return QStringLiteral("Sein Name führt aus dem Ordner des Archivs hinaus");
    if (size > limits.entry || storedSize > limits.entry)
        return QStringLiteral("Er ist zu groß (%1 MB, höchstens %2 MB sind erlaubt)")
            .arg(megabytes(std::max(size, storedSize)), megabytes(limits.entry));
    return QString();
}

void ZipArchive::checkEntry(const Entry &entry, quint16 encryption, Limits limits) const
{
    const QString refusal = entryRefusal(entry.name, entry.size, entry.compressedSize, limits);
    if (!refusal.isEmpty())
        fail(entry, refusal);
    if (encryption != ZIP_EM_NONE && encryption != ZIP_EM_TRAD_PKWARE)
        fail(entry, QStringLiteral("Er ist mit einem unbekannten Verfahren (%1) verschlüsselt").arg(encryption));
}

QString ZipArchive::libzipReason(const char *text) const
{
    return m_nested && !m_nested->failure.isEmpty() ? m_nested->failure : QString::fromLocal8Bit(text);
}

void ZipArchive::checkReadable(const QString &path, const QByteArray &password, Limits limits)
{
    const ZipArchive archive(path, password, limits);
    std::vector<char> buffer(size_t(1) << 16);
    for (qsizetype i = 0; i < archive.entryCount(); ++i) {
        ZipEntryStream entry(archive, i);
        while (entry.read(buffer.data(), qint64(buffer.size())) > 0) {
        }
    }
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
        fail(entry,
             QStringLiteral("Falsches Kennwort oder beschädigte Daten (%1)").arg(libzipReason(zip_strerror(m_zip))));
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
                            .arg(libzipReason(zip_file_strerror(file.get()))));
        if (n == 0)
            break;
        used += qsizetype(n);
    }
    data.truncate(used);
    return data;
}
