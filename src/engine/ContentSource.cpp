#include "ContentSource.h"

#include "platform/AppException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

FolderContentSource::FolderContentSource(QString folder) : m_folder(QDir(folder).absolutePath())
{
}

QString FolderContentSource::resolve(const QString &name) const
{
    QString normalized = name;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (normalized.startsWith(QLatin1Char('/')) || normalized.contains(QLatin1Char(':')))
        return QString();
    const QStringList elements = normalized.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (elements.isEmpty())
        return QString();
    QString path = m_folder;
    for (const QString &element : elements) {
        if (element == QLatin1String("..") || element == QLatin1String("."))
            return QString();
        const QDir dir(path);
        QString match;
        if (QFileInfo::exists(dir.filePath(element))) {
            match = element;
        } else {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString &entry : entries) {
                if (entry.compare(element, Qt::CaseInsensitive) == 0) {
                    match = entry;
                    break;
                }
            }
        }
        if (match.isEmpty())
            return QString();
        path = dir.filePath(match);
    }
    // A link may point anywhere; only what really lies inside the folder is handed out.
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(m_folder).canonicalFilePath();
    if (real.isEmpty() || root.isEmpty() || !real.startsWith(root + QLatin1Char('/')) || !QFileInfo(real).isFile())
        return QString();
    return real;
}

QByteArray FolderContentSource::GetStream(const QString &name) const
{
    const QString path = resolve(name);
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Die Datei ") + name + QStringLiteral(" kann nicht geöffnet werden."));
    return f.readAll();
}
