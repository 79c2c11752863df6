#include "LibreOffice.h"

#include "platform/ZipArchive.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>
#include <stdexcept>

namespace LibreOffice {

bool available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

namespace {

// The cache's name for a conversion: the bytes converted, the format and the LibreOffice installed.
QString cacheKey(const QString &file, const QString &format)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&in);
    const QFileInfo program(QStandardPaths::findExecutable(QStringLiteral("soffice")));
    const QFileInfo binary(program.canonicalFilePath());
    hash.addData(QStringLiteral("%1 %2 %3 %4")
                     .arg(format, binary.filePath())
                     .arg(binary.size())
                     .arg(binary.lastModified().toMSecsSinceEpoch())
                     .toUtf8());
    return QString::fromLatin1(hash.result().toHex()) + QLatin1Char('.') + format;
}

QString run(const QString &file, const QString &format, const QString &outDir)
{
    // A profile of its own, so conversions running side by side do not wait for each other's lock.
    const QString profile = QDir(outDir).filePath(QStringLiteral("lo-profile"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("soffice"),
            {QStringLiteral("--headless"), QStringLiteral("--norestore"),
             QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
             QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir, file});
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        throw std::runtime_error("soffice did not finish");
    }
    const QString output = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + QLatin1Char('.') + format);
    if (p.exitCode() != 0 || !QFileInfo::exists(output))
        throw std::runtime_error("soffice failed: " + p.readAll().toStdString());
    return output;
}

} // namespace

QString convert(const QString &file, const QString &format, const QString &outDir)
{
    const QString output = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + QLatin1Char('.') + format);
    const QString key = cacheKey(file, format);
    const QDir cache(QStringLiteral(ZF_LIBREOFFICE_CACHE));
    if (!key.isEmpty() && QFileInfo::exists(cache.filePath(key))) {
        QFile::remove(output);
        if (QFile::copy(cache.filePath(key), output))
            return output;
    }
    run(file, format, outDir);
    // Into the cache under a name of this process's, then renamed: a reader sees a whole file or none.
    if (!key.isEmpty() && QDir().mkpath(cache.path())) {
        const QString part = cache.filePath(key + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid()));
        if (QFile::copy(output, part) && !QFile::rename(part, cache.filePath(key)))
            QFile::remove(part);
    }
    return output;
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
    for (int n = 1; zip.find(QStringLiteral("xl/worksheets/sheet%1.xml").arg(n)) >= 0; ++n) {
        Sheet sheet;
        QXmlStreamReader xml(partOf(zip, QStringLiteral("xl/worksheets/sheet%1.xml").arg(n)));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = xml.attributes();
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
