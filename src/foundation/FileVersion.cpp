/*
 * Reports a file's four-part version by searching its bytes for the embedded marker; the running
 * program itself, or a blank name, reports the version it was built with.
 */
#include "FileVersion.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cctype>

namespace {

bool isOwnExecutable(const QString &fileName)
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return !self.isEmpty() && QFileInfo(fileName).canonicalFilePath() == self;
}

} // namespace

QString GetFileVersionStr(const QString &fileName)
{
    if (fileName.trimmed().isEmpty() || isOwnExecutable(fileName))
        return QStringLiteral(ZF_VERSION);
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray marker(ZF_FILE_VERSION_MARKER);
    // Maps the whole file when possible, else reads it; the mapped bytes stay valid only while f
    // is open.
    const uchar *data = f.size() > 0 ? f.map(0, f.size()) : nullptr;
    const QByteArray content = data ? QByteArray::fromRawData(reinterpret_cast<const char *>(data), f.size())
                                    : f.readAll();
    qsizetype pos = 0;
    while ((pos = content.indexOf(marker, pos)) >= 0) {
        pos += marker.size();
        qsizetype end = pos;
        while (end < content.size() && (std::isdigit(static_cast<unsigned char>(content[end])) || content[end] == '.'))
            ++end;
        const QList<QByteArray> parts = content.mid(pos, end - pos).split('.');
        if (parts.size() == 4 && !parts.contains(QByteArray()))
            return QString::fromLatin1(content.mid(pos, end - pos));
    }
    return QString();
}
