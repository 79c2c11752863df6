/*
 * Turns a stat file type or an errno value into a German phrase that completes a message about a
 * file that cannot be used. On Unix each file type gets its own wording; elsewhere only regular
 * and other files are told apart.
 */
#include "FileReasons.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

QString NonRegularKind(unsigned mode)
{
#ifdef Q_OS_UNIX
    if (S_ISREG(mode))
        return QString();
    if (S_ISDIR(mode))
        return QStringLiteral("ein Ordner");
    if (S_ISFIFO(mode))
        return QStringLiteral("eine Pipe (FIFO)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("ein Gerät");
    if (S_ISSOCK(mode))
        return QStringLiteral("ein Socket");
    return QStringLiteral("etwas anderes");
#else
    return (mode & S_IFMT) == S_IFREG ? QString() : QStringLiteral("etwas anderes");
#endif
}

QString OpenFailureReason(int error, const QString &path)
{
    switch (error) {
    // A symbolic link whose target is missing also fails with ENOENT, so the link is checked and
    // its target named.
    case ENOENT: {
        const QFileInfo info(path);
        if (info.isSymLink())
            return QStringLiteral("sie auf %1 verweist und es diese Datei nicht gibt")
                .arg(QDir::toNativeSeparators(info.symLinkTarget()));
        return QStringLiteral("sie nicht vorhanden ist");
    }
    case EACCES:
    case EPERM:
        return QStringLiteral("der Zugriff auf sie nicht erlaubt ist");
#ifdef ELOOP
    case ELOOP:
        return QStringLiteral("ihre Verweise im Kreis führen");
#endif
    case ENOTDIR:
        return QStringLiteral("ein Teil ihres Pfades kein Ordner ist");
    case ENAMETOOLONG:
        return QStringLiteral("ihr Name zu lang ist");
    // Any other error number falls back to Qt's system text for it.
    default:
        return QStringLiteral("das System einen Fehler meldet (%1)").arg(qt_error_string(error));
    }
}
