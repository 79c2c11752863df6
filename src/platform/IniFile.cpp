/*
 * Keeps an INI file as its list of text lines and rebuilds an index of sections and
 * first-occurrence keys after every structural change. Reads go through hash lookups on trimmed,
 * lower-cased names, while writes edit only the lines concerned. parse decodes the bytes, records
 * the line-ending style and whether the text ended with one, then splits the lines; toBytes
 * reverses this. save writes through QSaveFile and falls back to overwriting the existing file in
 * place when its folder refuses new files.
 */
#include "IniFile.h"

#include "AppException.h"
#include "Cp1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

} // namespace

IniFile::IniFile(const QString &fileName) : m_fileName(fileName)
{
    QFile f(fileName);
    // A missing file is no error: the object stays empty but keeps the name, so save can create
    // the file.
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(
            QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden. %2").arg(fileName, f.errorString()));
    parse(f.readAll());
}

IniFile IniFile::fromBytes(const QByteArray &bytes)
{
    IniFile ini;
    ini.parse(bytes);
    return ini;
}

IniFile IniFile::fromLines(const QStringList &lines)
{
    IniFile ini;
    // Lines are taken as given and the encoding fields keep their defaults, so toBytes writes 1252
    // with CRLF and a final line ending.
    ini.m_lines = lines;
    ini.reindex();
    return ini;
}

void IniFile::parse(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    // A UTF-8 byte-order mark says how the text was written; it is written back the same way.
    m_bom = view.startsWith("\xEF\xBB\xBF");
    if (m_bom)
        view = view.sliced(3);
    // Without the mark the text is code page 1252, even where its bytes happen to be valid UTF-8 ("ß–").
    m_utf8 = m_bom;
    const QString text = m_utf8 ? QString::fromUtf8(view.data(), view.size()) : Cp1252::decode(view);
    // CRLF is chosen when any line ends with it and also when the text has no newline at all; only
    // LF-only text keeps LF.
    m_eol = text.contains(QLatin1String("\r\n")) || !text.contains(QLatin1Char('\n')) ? QStringLiteral("\r\n")
                                                                                      : QStringLiteral("\n");
    // An empty file counts as ending with a line ending, so text added later gets one.
    m_finalEol = text.isEmpty() || text.endsWith(QLatin1Char('\n'));
    m_lines.clear();
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype nl = text.indexOf(QLatin1Char('\n'), start);
        if (nl < 0)
            nl = text.size();
        qsizetype end = nl;
        // Only a CR right before the LF is dropped, so "a=1\r\nb=2" gives the lines "a=1" and
        // "b=2".
        if (end > start && text[end - 1] == QLatin1Char('\r'))
            --end;
        m_lines << text.mid(start, end - start);
        // A trailing newline ends the loop without an empty last line; m_finalEol restores it on
        // output.
        start = nl + 1;
    }
    reindex();
}

bool IniFile::splitLine(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    // A line without '=' is a key with an empty value: "Flag" gives key Flag.
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0) {
        *key = t;
        value->clear();
    } else {
        *key = t.left(eq).trimmed();
        *value = t.mid(eq + 1).trimmed();
    }
    // A line such as "=5" has an empty key and is ignored.
    return !key->isEmpty();
}

void IniFile::reindex()
{
    m_sections.clear();
    m_sectionIndex.clear();
    Section *cur = nullptr;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString t = m_lines[i].trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            // A header without ']' takes the rest of the line as its name, so "[Main" names Main.
            qsizetype close = t.indexOf(QLatin1Char(']'));
            if (close < 0)
                close = t.size();
            // The previous section ends at this header, so blank lines and comments just above the
            // header belong to that previous section.
            if (cur)
                cur->end = i;
            Section s;
            s.name = t.mid(1, close - 1).trimmed();
            s.header = i;
            m_sections << s;
            // Re-taken after every append, since appending may move the element cur pointed to.
            cur = &m_sections.last();
            const QString lower = s.name.toLower();
            // A repeated section name still gets its own Section and lines, but lookups find only
            // the first.
            if (!m_sectionIndex.contains(lower))
                m_sectionIndex.insert(lower, m_sections.size() - 1);
            continue;
        }
        // Lines before the first section belong to no section and are never read.
        if (!cur)
            continue;
        QString key, value;
        if (splitLine(m_lines[i], &key, &value)) {
            const QString lower = key.toLower();
            // Of duplicate keys the first line stays indexed, and readString reads that one.
            if (!cur->keys.contains(lower))
                cur->keys.insert(lower, i);
        }
    }
    if (cur)
        cur->end = m_lines.size();
}

const IniFile::Section *IniFile::findSection(const QString &section) const
{
    const auto it = m_sectionIndex.constFind(section.trimmed().toLower());
    // The returned pointer lasts only until the next reindex, which every structural write runs.
    return it == m_sectionIndex.cend() ? nullptr : &m_sections[*it];
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Section *s = findSection(section);
    if (!s)
        return def;
    const auto it = s->keys.constFind(key.trimmed().toLower());
    if (it == s->keys.cend())
        return def;
    QString k, v;
    // Re-splits the stored line, so the value comes from the current text, trimmed.
    splitLine(m_lines[*it], &k, &v);
    return v;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const QString v = readString(section, key, QString());
    if (v.isEmpty())
        return def;
    bool ok = false;
    int result;
    // Hex is read unsigned and cast: "$FFFFFFFF" gives -1 and "0x10" gives 16. A value beyond 32
    // bits fails and gives def.
    if (v.startsWith(QLatin1Char('$')))
        result = static_cast<int>(v.mid(1).toUInt(&ok, 16));
    else if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        result = static_cast<int>(v.mid(2).toUInt(&ok, 16));
    else
        result = v.toInt(&ok, 10);
    return ok ? result : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // A non-number yields def through readInteger, and "2" counts as true.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    return s && s->keys.contains(key.trimmed().toLower());
}

QStringList IniFile::readSection(const QString &section) const
{
    QStringList keys;
    const Section *s = findSection(section);
    if (!s)
        return keys;
    // Lists every key line of the first section of that name, later duplicate keys included,
    // unlike the index.
    for (qsizetype i = s->header + 1; i < s->end; ++i) {
        QString k, v;
        if (splitLine(m_lines[i], &k, &v))
            keys << k;
    }
    return keys;
}

QStringList IniFile::readSectionValues(const QString &section) const
{
    QStringList values;
    const Section *s = findSection(section);
    if (!s)
        return values;
    for (qsizetype i = s->header + 1; i < s->end; ++i) {
        QString k, v;
        if (splitLine(m_lines[i], &k, &v))
            values << k + QLatin1Char('=') + v;
    }
    return values;
}

QStringList IniFile::readSections() const
{
    QStringList names;
    QSet<QString> seen;
    // Duplicate sections are listed once, spelled as at their first occurrence.
    for (const Section &s : m_sections) {
        if (!seen.contains(s.name.toLower())) {
            seen.insert(s.name.toLower());
            names << s.name;
        }
    }
    return names;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const Section *s = findSection(section);
    if (!s) {
        // A new section goes to the end, after a blank line when the file has text.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines << QString();
        m_lines << QLatin1Char('[') + section.trimmed() + QLatin1Char(']');
        m_lines << key.trimmed() + QLatin1Char('=') + value;
        m_finalEol = true;
        reindex();
        return;
    }
    const auto it = s->keys.constFind(key.trimmed().toLower());
    if (it != s->keys.cend()) {
        const QString &old = m_lines[*it];
        const qsizetype eq = old.indexOf(QLatin1Char('='));
        // Keep the key as spelled in the file, with its indentation.
        const QString keyPart = eq < 0 ? old.trimmed() : old.left(eq).trimmed();
        const qsizetype indent = old.indexOf(keyPart);
        // Spaces around '=' and the old value are dropped: "  Name = a" becomes "  Name=b".
        m_lines[*it] = old.left(indent) + keyPart + QLatin1Char('=') + value;
        return;
    }
    // After the last non-blank line of the section, so blank separator lines stay between sections.
    qsizetype insertAt = s->end;
    // Example: with "[A]", "x=1", "", "[B]", a new key of A lands right after "x=1". The line
    // after the header is the lowest position.
    while (insertAt > s->header + 1 && m_lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    m_lines.insert(insertAt, key.trimmed() + QLatin1Char('=') + value);
    // A key inserted as the very last line needs a line ending after it.
    if (insertAt == m_lines.size() - 1)
        m_finalEol = true;
    reindex();
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    const Section *s = findSection(section);
    if (!s)
        return;
    const auto it = s->keys.constFind(key.trimmed().toLower());
    if (it == s->keys.cend())
        return;
    // Only the first line of the key goes, so a duplicate line of the same key becomes the one
    // read next.
    m_lines.removeAt(*it);
    reindex();
}

void IniFile::eraseSection(const QString &section)
{
    // Every occurrence of the section goes.
    for (;;) {
        const Section *s = findSection(section);
        if (!s)
            return;
        // Removes the header and every line up to the next header, including the section's
        // trailing blank lines and comments.
        m_lines.remove(s->header, s->end - s->header);
        // Rebuilt before the next lookup, since the removal shifts every later line.
        reindex();
    }
}

QByteArray IniFile::toBytes() const
{
    QString text = m_lines.join(m_eol);
    // An empty line list writes nothing, not a lone line ending.
    if (m_finalEol && !m_lines.isEmpty())
        text += m_eol;
    // Characters outside code page 1252 become '?' here.
    if (!m_utf8)
        return Cp1252::encode(text);
    return m_bom ? QByteArray("\xEF\xBB\xBF") + text.toUtf8() : text.toUtf8();
}

void IniFile::save() const
{
    const QByteArray bytes = toBytes();
    // QSaveFile writes a temporary file and renames it over the target on commit, so a failed
    // write leaves the old file.
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        // A shared installation may let us write the file but not create files beside it.
        const QFileInfo info(m_fileName);
        // Falls back only when the file exists and its folder is not writable; every other open
        // failure throws.
        if (info.exists() && !QFileInfo(info.absolutePath()).isWritable()) {
            writeInPlace(bytes);
            return;
        }
        throw FileError(
            QStringLiteral("Die Datei \"%1\" kann nicht angelegt werden. %2").arg(m_fileName, f.errorString()));
    }
    if (f.write(bytes) != bytes.size() || !f.commit())
        throw FileError(
            QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden. %2").arg(m_fileName, f.errorString()));
}

void IniFile::writeInPlace(const QByteArray &bytes) const
{
    // The file keeps its inode, and so its owner and mode. Its blocks are reserved before anything is
    // overwritten, so a full disk fails before the old content is touched.
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadWrite))
        throw FileError(
            QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden. %2").arg(m_fileName, f.errorString()));
#ifdef Q_OS_UNIX
    if (bytes.size() > f.size()) {
        // Reserves the full new size before overwriting. Filesystems that cannot preallocate
        // report EOPNOTSUPP or EINVAL, and the write proceeds without the reservation.
        const int rc = posix_fallocate(f.handle(), 0, static_cast<off_t>(bytes.size()));
        if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL)
            throw FileError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden. %2")
                                .arg(m_fileName, QString::fromLocal8Bit(strerror(rc))));
    }
#endif
    // The resize cuts off leftover old bytes when the new content is shorter.
    if (!f.seek(0) || f.write(bytes) != bytes.size() || !f.resize(bytes.size()) || !f.flush())
        throw FileError(
            QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden. %2").arg(m_fileName, f.errorString()));
#ifdef Q_OS_UNIX
    ::fsync(f.handle());
#endif
}
