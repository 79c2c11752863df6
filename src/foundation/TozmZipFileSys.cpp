#include "TozmZipFileSys.h"

#include "Secrets.h"
#include "StrUtils.h"
#include "platform/Cp1252.h"
#include "platform/JpegDecoder.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {

// Longest name part that ListFiles hands out in archive mode.
constexpr qsizetype kMaxListedName = 999;

[[noreturn]] void refuse(const QString &name)
{
    throw ArchiveError(
        QStringLiteral("Der Name \"%1\" wird abgewiesen: Er führt aus dem Inhaltsordner hinaus.").arg(name));
}

// The parts of an entry name; a ".." part is refused, as it would leave the content folder.
QStringList nameParts(const QString &name)
{
    const QStringList parts = TozmZipFileSys::NormName(name).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.contains(QLatin1String("..")))
        refuse(name);
    return parts;
}

// The name of dir's child that matches part: itself when it exists, else the first one (by name) that
// differs only in case, as on the Windows stations where the content was made. Empty when none.
QString childName(const QString &dir, const QString &part)
{
    if (QFileInfo::exists(dir + part))
        return part;
    const QStringList children =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &child : children) {
        if (child.compare(part, Qt::CaseInsensitive) == 0)
            return child;
    }
    return {};
}

// The file's bytes, at most max of them when max is not negative.
QByteArray readFile(const QString &path, qint64 max = -1)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden (%2).").arg(path, f.errorString()));
    // Qt sets aside the whole amount asked for: no more than the file holds now, and one byte past it to see
    // a file that grows.
    const QByteArray bytes = max < 0 ? f.readAll() : f.read(std::min(max, f.size() + 1));
    if (f.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden (%2).").arg(path, f.errorString()));
    return bytes;
}

// Extension of the last part of a name, with its dot; empty when it has none.
QStringView extensionOf(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > name.lastIndexOf(QLatin1Char('/')) ? name.sliced(dot) : QStringView();
}

} // namespace

TozmZipFileSys::TozmZipFileSys(const QString &archivePath, bool folderMode) : m_archivePath(archivePath)
{
    if (!folderMode)
        m_zip = std::make_unique<ZipArchive>(archivePath, Cp1252::encode(Secrets::archivePassword()));
}

TozmZipFileSys::~TozmZipFileSys() = default;

QString TozmZipFileSys::NormName(const QString &name)
{
    QString result = name;
    return result.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString TozmZipFileSys::FolderPath() const
{
    const qsizetype dot = m_archivePath.lastIndexOf(QLatin1Char('.'));
    const qsizetype sep =
        std::max(m_archivePath.lastIndexOf(QLatin1Char('/')), m_archivePath.lastIndexOf(QLatin1Char('\\')));
    return AddBackslash(dot > sep ? m_archivePath.left(dot) : m_archivePath);
}

QString TozmZipFileSys::filePath(const QString &name) const
{
    const QString root = FolderPath();
    QString path = root;
    const QStringList parts = nameParts(name);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString child = childName(path, parts[i]);
        if (child.isEmpty())
            return {};
        path += child;
        if (i + 1 < parts.size())
            path += QLatin1Char('/');
    }
    // A link inside the folder must not lead out of it.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QString rootTarget = QFileInfo(root).canonicalFilePath();
    if (target.isEmpty() || rootTarget.isEmpty())
        return {};
    if (target != rootTarget && !target.startsWith(rootTarget + QLatin1Char('/')))
        refuse(name);
    return path;
}

QByteArray TozmZipFileSys::readEntry(const QString &name, bool *found) const
{
    if (m_zip) {
        nameParts(name);
        const qsizetype index = m_zip->find(NormName(name));
        *found = index >= 0;
        return *found ? m_zip->read(index) : QByteArray();
    }
    const QString path = filePath(name);
    *found = !path.isEmpty();
    return *found ? readFile(path) : QByteArray();
}

bool TozmZipFileSys::IsTextEntry(QStringView name)
{
    return name.endsWith(u".ini", Qt::CaseInsensitive) || name.endsWith(u".cfg", Qt::CaseInsensitive);
}

QString TozmZipFileSys::TextSizeRefusal(quint64 size)
{
    if (size <= quint64(kMaxTextBytes))
        return QString();
    return QStringLiteral("Er ist zu groß (%1 KB, höchstens %2 KB sind erlaubt)")
        .arg((size + 1023) >> 10)
        .arg(kMaxTextBytes >> 10);
}

QString TozmZipFileSys::TextRefusal(QByteArrayView bytes)
{
    const QString tooLarge = TextSizeRefusal(quint64(bytes.size()));
    if (!tooLarge.isEmpty())
        return tooLarge;
    // Lines end in CR LF, LF or CR, as SplitLines reads them.
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype lines = size > 0 && data[size - 1] != '\n' && data[size - 1] != '\r' ? 1 : 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 == size || data[i + 1] != '\n')))
            ++lines;
    }
    if (lines <= kMaxTextLines)
        return QString();
    return QStringLiteral("Er hat %1 Zeilen, höchstens %2 sind erlaubt").arg(lines).arg(kMaxTextLines);
}

void TozmZipFileSys::CheckReadable(const QString &archivePath)
{
    {
        const TozmZipFileSys content(archivePath, false);
        for (qsizetype i = 0; i < content.m_zip->entryCount(); ++i) {
            const QString name = content.m_zip->entryName(i);
            if (!IsTextEntry(name))
                continue;
            bool found = false;
            QString refusal;
            content.readText(name, &found, &refusal);
            if (!refusal.isEmpty())
                throw ArchiveError(refusal);
        }
    }
    // The texts passed: every entry once more as bytes, read through piece by piece.
    ZipArchive::checkReadable(archivePath, Cp1252::encode(Secrets::archivePassword()), ZipArchive::kContentLimits);
}

QString TozmZipFileSys::textRefused(const QString &name, const QString &reason) const
{
    const QString entry = m_zip ? QStringLiteral("\"%1\" im Archiv \"%2\"").arg(NormName(name), m_archivePath)
                                : QStringLiteral("\"%1\"").arg(FolderPath() + NormName(name));
    return QStringLiteral("Der Text %1 wird nicht gelesen: %2.").arg(entry, reason);
}

QByteArray TozmZipFileSys::readText(const QString &name, bool *found, QString *refusal) const
{
    // The size the archive's directory or the file system states comes first: an entry of a few KB
    // that unpacks to gigabytes is refused before it is unpacked.
    quint64 statedSize = 0;
    qsizetype index = -1;
    QString path;
    if (m_zip) {
        nameParts(name);
        index = m_zip->find(NormName(name));
        *found = index >= 0;
        if (*found)
            statedSize = m_zip->entrySize(index);
    } else {
        path = filePath(name);
        *found = !path.isEmpty();
        if (*found)
            statedSize = quint64(std::max<qint64>(QFileInfo(path).size(), 0));
    }
    if (!*found)
        return QByteArray();
    *refusal = TextSizeRefusal(statedSize);
    if (!refusal->isEmpty()) {
        *refusal = textRefused(name, *refusal);
        return QByteArray();
    }
    // The archive gives no more than the entry states; a file that grew since is read one byte past the
    // limit, which refuses it.
    const QByteArray bytes = m_zip ? m_zip->read(index) : readFile(path, kMaxTextBytes + 1);
    *refusal = TextRefusal(bytes);
    if (!refusal->isEmpty()) {
        *refusal = textRefused(name, *refusal);
        return QByteArray();
    }
    return bytes;
}

QStringList TozmZipFileSys::SplitLines(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // A final line end adds no line.
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    else if (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    if (bytes.isEmpty())
        return {};
    // Each line is cut out of the bytes and decoded on its own (the whole text decides between UTF-8 and
    // code page 1252): time in proportion to the size, and no second copy of the whole text beside the
    // lines.
    const bool utf8 = Cp1252::isValidUtf8(bytes);
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    const auto find = [end](const char *from, char c) {
        const void *at = std::memchr(from, c, size_t(end - from));
        return at ? static_cast<const char *>(at) : end;
    };
    // Room for the lines that LF ends (CR LF or LF): the list never holds more than it needs.
    qsizetype count = 1;
    for (const char *p = find(begin, '\n'); p != end; p = find(p + 1, '\n'))
        ++count;
    QStringList lines;
    lines.reserve(count);
    const char *nextLf = find(begin, '\n');
    const char *nextCr = find(begin, '\r');
    for (const char *start = begin;;) {
        if (nextLf < start)
            nextLf = find(start, '\n');
        if (nextCr < start)
            nextCr = find(start, '\r');
        const char *stop = std::min(nextLf, nextCr);
        const QByteArrayView line(start, stop - start);
        lines.emplace_back(utf8 ? QString::fromUtf8(line) : Cp1252::decode(line));
        if (stop == end)
            break;
        start = stop + (*stop == '\r' && stop + 1 != end && stop[1] == '\n' ? 2 : 1);
    }
    return lines;
}

QImage TozmZipFileSys::LoadJpeg(const QString &name) const
{
    const std::optional<QByteArray> bytes = JpegBytes(name);
    return bytes ? decodeJpeg(*bytes) : QImage();
}

std::optional<QByteArray> TozmZipFileSys::JpegBytes(const QString &name) const
{
    return ReadIfPresent(name);
}

std::optional<QByteArray> TozmZipFileSys::ReadIfPresent(const QString &name) const
{
    bool found = false;
    QByteArray bytes = readEntry(name, &found);
    return found ? std::optional<QByteArray>(std::move(bytes)) : std::nullopt;
}

QByteArray TozmZipFileSys::GetStream(const QString &name) const
{
    bool found = false;
    QByteArray bytes = readEntry(name, &found);
    if (!found && !m_zip)
        missingFile(name);
    return bytes;
}

void TozmZipFileSys::missingFile(const QString &name) const
{
    throw FileError(QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden: Sie ist nicht vorhanden.")
                        .arg(FolderPath() + NormName(name)));
}

QStringList TozmZipFileSys::GetStringList(const QString &name) const
{
    QByteArray bytes;
    QString refusal;
    try {
        bool found = false;
        bytes = readText(name, &found, &refusal);
    } catch (const std::exception &) {
        return {};
    }
    if (!refusal.isEmpty())
        throw ArchiveError(refusal);
    return SplitLines(bytes);
}

QStringList TozmZipFileSys::ListFiles(const QString &folder, const QString &ext) const
{
    const bool anyExt = ext == QLatin1String("*");
    const QString wantedExt = ZipArchive::lookupKey(QString(QLatin1Char('.') + ext));
    QStringList result;
    if (m_zip) {
        nameParts(folder);
        const QString prefix = ZipArchive::lookupKey(AddBackslash(folder));
        for (qsizetype i = 0; i < m_zip->entryCount(); ++i) {
            const QString name = m_zip->entryName(i);
            const QString key = ZipArchive::lookupKey(name);
            if (key.size() <= prefix.size() || !key.startsWith(prefix))
                continue;
            if (!anyExt && extensionOf(key) != wantedExt)
                continue;
            result << name.mid(prefix.size(), kMaxListedName);
        }
        return result;
    }
    const QString dir = filePath(folder);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return result;
    const QStringList children = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &child : children) {
        if (anyExt || child.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive))
            result << child;
    }
    return result;
}

IniFile TozmZipFileSys::GetIni(const QString &name) const
{
    bool found = false;
    QString refusal;
    const QByteArray bytes = readText(name, &found, &refusal);
    if (!refusal.isEmpty())
        throw ArchiveError(refusal);
    if (!found && !m_zip)
        missingFile(name);
    return IniFile::fromBytes(bytes);
}
