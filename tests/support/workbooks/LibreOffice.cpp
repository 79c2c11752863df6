/*
 * Drives soffice for tests and reads back what it wrote. convert and pdfOf run it as a child
 * process and keep results in a cache folder under names hashed from content, so a repeated call
 * copies instead of converting. pdfOf lets one conversion run at a time through a lock file and
 * converts the fixture's sibling files in one batch. XlsxFormats unzips an XLSX, reads the style
 * part into formats indexed by cellXfs position, then reads each sheet's widths, outline levels
 * and cell style indices.
 */
#include "LibreOffice.h"

#include "platform/ZipArchive.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>
#include <stdexcept>

namespace LibreOffice {

namespace {

QString cacheFolder()
{
    // The folder is fixed by a preprocessor macro, so every executable built with the same value
    // shares the cache.
    return QStringLiteral(ZF_LIBREOFFICE_CACHE);
}

// The cache's name for LibreOffice's conversion of the file's bytes into the format; another
// installation of LibreOffice converts again.
QString cachedName(const QString &file, const QString &format)
{
    // Computed once per process from the resolved soffice path, its size and its modification
    // time, so a different or updated installation hashes to other names.
    static const QByteArray installation = [] {
        const QFileInfo program(
            QFileInfo(QStandardPaths::findExecutable(QStringLiteral("soffice"))).canonicalFilePath());
        return program.filePath().toUtf8() + ' ' + QByteArray::number(program.size()) + ' ' +
               QByteArray::number(program.lastModified().toMSecsSinceEpoch());
    }();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(installation);
    hash.addData(format.toUtf8());
    QFile in(file);
    if (in.open(QIODevice::ReadOnly))
        hash.addData(&in);
    // The name is the source's base name, the first 16 hex digits of the SHA-1 and the format as
    // suffix.
    return QDir(cacheFolder())
        .filePath(QFileInfo(file).completeBaseName() + QLatin1Char('-') +
                  QString::fromLatin1(hash.result().toHex().left(16)) + QLatin1Char('.') + format);
}

// Converts the files into outDir in one run of soffice with the profile; false when it fails or does not
// finish in time, output its messages.
bool run(const QStringList &files, const QString &format, const QString &outDir, const QString &profile,
         QByteArray *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("soffice"),
            QStringList{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                        QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir} +
                files);
    // Ten minutes at most; a hung soffice is killed and its output is replaced by a fixed message.
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        *output = "soffice did not finish";
        return false;
    }
    *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

bool available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

QString convert(const QString &file, const QString &format, const QString &outDir)
{
    const QString output = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + QLatin1Char('.') + format);
    const QString cached = cachedName(file, format);
    // A cache hit replaces any earlier output with a copy; if the copy fails, the file is
    // converted again.
    if (QFileInfo::exists(cached)) {
        QFile::remove(output);
        if (QFile::copy(cached, output))
            return output;
    }
    // A profile of its own, so conversions running side by side do not wait for each other's lock.
    QByteArray messages;
    // A successful exit that leaves no expected file still throws, with soffice's messages.
    if (!run({file}, format, outDir, QDir(outDir).filePath(QStringLiteral("lo-profile")), &messages) ||
        !QFileInfo::exists(output))
        throw std::runtime_error("soffice failed: " + messages.toStdString());
    // Into the cache under a name of this process's, then renamed: a reader sees a whole file or none.
    if (QDir().mkpath(cacheFolder())) {
        const QString part = cached + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
        // If the rename fails, for example because another process already placed the cached file,
        // the part file is removed; the output is returned either way.
        if (QFile::copy(output, part) && !QFile::rename(part, cached))
            QFile::remove(part);
    }
    return output;
}

QString pdfOf(const QString &fixture)
{
    const QString pdf = QStringLiteral("pdf");
    const QString target = cachedName(fixture, pdf);
    // Checked before taking the lock, so a cached PDF costs no waiting.
    if (QFileInfo::exists(target))
        return target;
    // One conversion at a time: LibreOffice runs for seconds, tests of several executables wait for it.
    QDir().mkpath(cacheFolder());
    QLockFile lock(QDir(cacheFolder()).filePath(QStringLiteral("lock")));
    // With a stale time of 0, the lock's age never lets another process take it over, however long
    // a conversion runs.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(600000))
        throw std::runtime_error("the cache of LibreOffice's PDFs stays locked");
    // Checked again under the lock: another process may have made the PDF while this one waited.
    if (QFileInfo::exists(target))
        return target;
    const QFileInfo source(fixture);
    QStringList pending;
    // Every file of the folder with the fixture's suffix that has no cached PDF joins one batch,
    // so later fixtures hit the cache.
    for (const QFileInfo &f : source.dir().entryInfoList({QStringLiteral("*.") + source.suffix()}, QDir::Files))
        if (!QFileInfo::exists(cachedName(f.filePath(), pdf)))
            pending << f.filePath();
    const QString work = QDir(cacheFolder()).filePath(QStringLiteral("work"));
    // The work folder is emptied first, so leftovers of an earlier batch are not renamed into the
    // cache.
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    QByteArray messages;
    run(pending, pdf, work, QDir(cacheFolder()).filePath(QStringLiteral("profile")), &messages);
    for (const QString &f : std::as_const(pending)) {
        const QFileInfo info(f);
        // Each PDF moves from soffice's name for it (base name plus .pdf) to its hashed cache
        // name.
        QFile::rename(QDir(work).filePath(info.completeBaseName() + QStringLiteral(".pdf")), cachedName(f, pdf));
    }
    if (!QFileInfo::exists(target))
        throw std::runtime_error("soffice failed: " + messages.toStdString());
    return target;
}

} // namespace LibreOffice

namespace {

QByteArray partOf(const ZipArchive &zip, const QString &name)
{
    const qsizetype i = zip.find(name);
    if (i < 0)
        throw std::runtime_error("missing part " + name.toStdString());
    return zip.read(i);
}

bool isTrue(QStringView v)
{
    // An absent attribute reads as empty and counts as true, so a bare b element means bold.
    return v.isEmpty() || v == QLatin1String("true") || v == QLatin1String("1");
}

} // namespace

XlsxFormats::XlsxFormats(const QString &path)
{
    const ZipArchive zip(path, QByteArray());
    QList<bool> bold;
    QStringList fills;
    {
        QXmlStreamReader xml(partOf(zip, QStringLiteral("xl/styles.xml")));
        QString section;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto name = xml.name();
            const QXmlStreamAttributes a = xml.attributes();
            // The open section decides what a font, fgColor or xf belongs to; cellStyleXfs is
            // tracked only so its xf entries are not taken as cell formats.
            if (name == QLatin1String("fonts") || name == QLatin1String("fills") || name == QLatin1String("cellXfs") ||
                name == QLatin1String("cellStyleXfs"))
                section = name.toString();
            else if (name == QLatin1String("font") && section == QLatin1String("fonts"))
                bold << false;
            else if (name == QLatin1String("b") && section == QLatin1String("fonts"))
                bold.last() = isTrue(a.value(QLatin1String("val")));
            else if (name == QLatin1String("fill"))
                fills << QString();
            else if (name == QLatin1String("fgColor") && section == QLatin1String("fills"))
                fills.last() = a.value(QLatin1String("rgb")).toString().right(6).toUpper();
            else if (name == QLatin1String("xf") && section == QLatin1String("cellXfs")) {
                // Each cellXfs xf becomes the format at its index, the number a cell's s attribute
                // refers to; ids out of range give not bold and no fill.
                CellFormat f;
                f.bold = bold.value(a.value(QLatin1String("fontId")).toInt());
                f.fill = fills.value(a.value(QLatin1String("fillId")).toInt());
                m_formats << f;
            } else if (name == QLatin1String("alignment") && section == QLatin1String("cellXfs") &&
                       !m_formats.isEmpty())
                m_formats.last().horizontal = a.value(QLatin1String("horizontal")) == QLatin1String("general")
                                                  ? QString()
                                                  : a.value(QLatin1String("horizontal")).toString();
        }
    }
    // Sheets are read as sheet1.xml, sheet2.xml and so on until the first missing number, so list
    // position n-1 holds sheet n.
    for (int n = 1; zip.find(QStringLiteral("xl/worksheets/sheet%1.xml").arg(n)) >= 0; ++n) {
        Sheet sheet;
        QXmlStreamReader xml(partOf(zip, QStringLiteral("xl/worksheets/sheet%1.xml").arg(n)));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            // A col element spans min to max inclusive: min 2, max 4, width 12.5 sets columns 2, 3
            // and 4.
            if (xml.name() == QLatin1String("col"))
                for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c)
                    sheet.widths[c] = a.value(QLatin1String("width")).toDouble();
            else if (xml.name() == QLatin1String("row"))
                sheet.outline[a.value(QLatin1String("r")).toInt()] = a.value(QLatin1String("outlineLevel")).toInt();
            else if (xml.name() == QLatin1String("c"))
                sheet.cellStyles[a.value(QLatin1String("r")).toString()] = a.value(QLatin1String("s")).toInt();
        }
        m_sheets << sheet;
    }
}

XlsxFormats::CellFormat XlsxFormats::cell(int sheet, const QString &ref) const
{
    // A cell without an s attribute, or absent from the sheet, maps to style 0; sheet must lie in
    // 1 to the number of sheets.
    return m_formats.value(m_sheets.at(sheet - 1).cellStyles.value(ref));
}

int XlsxFormats::outlineLevel(int sheet, int row) const
{
    return m_sheets.at(sheet - 1).outline.value(row);
}

double XlsxFormats::columnWidth(int sheet, int column) const
{
    return m_sheets.at(sheet - 1).widths.value(column);
}
