#include "PrivateTempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdlib>

namespace {

QSet<QString> &ownFolders()
{
    static QSet<QString> folders;
    return folders;
}

QString normalized(const QString &path)
{
    QString p = QDir::cleanPath(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

} // namespace

namespace PrivateTempDir {

QString create(const QString &base)
{
    const QString parent = base.isEmpty() ? QDir::tempPath() : base;
    QByteArray templ = QFile::encodeName(QDir(parent).absoluteFilePath(QStringLiteral("zunderfeld-XXXXXX")));
    if (!::mkdtemp(templ.data()))
        return QString();
    const QString path = normalized(QFile::decodeName(templ));
    ownFolders().insert(path);
    return path + QLatin1Char('/');
}

bool isOwn(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return false;
    return ownFolders().contains(normalized(path));
}

bool removeRecursively(const QString &path)
{
    if (!isOwn(path))
        return false;
    return QDir(path).removeRecursively();
}

} // namespace PrivateTempDir
