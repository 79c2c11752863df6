/*
 * Resolves a chosen save path on Unix by walking its link chain with lstat and readlink. Each
 * relative link target is resolved against the link's own folder until a non-link is reached. A
 * missing name is returned as is, and a regular file is returned as the target. Anything else, too
 * many links or an unreadable target ends in a FileError with a German message. Other systems only
 * refuse a folder.
 */
#include "SaveTarget.h"

#include "FileReasons.h"
#include "platform/AppException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString SaveTargetPath(const QString &chosen)
{
    const QString shown = QDir::toNativeSeparators(chosen);
    QString path = QFileInfo(chosen).absoluteFilePath();
#ifdef Q_OS_UNIX
    // As many links as the system itself follows.
    for (int links = 0;; ++links) {
        const QByteArray name = QFile::encodeName(path);
        struct stat st;
        if (::lstat(name.constData(), &st) != 0) {
            // Any other lstat failure, such as a denied permission, is reported with the reason
            // for errno.
            if (errno == ENOENT)
                return path; // a new name; a missing folder is the writer's to report
            throw FileError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden, weil %2.")
                                .arg(shown, OpenFailureReason(errno, path)));
        }
        if (S_ISLNK(st.st_mode)) {
            QByteArray target(PATH_MAX, Qt::Uninitialized);
            const ssize_t n = ::readlink(name.constData(), target.data(), size_t(target.size()));
            // Gives up after 40 links, or when readlink fails or fills the whole buffer (n ==
            // PATH_MAX means the target may be cut off).
            if (links >= 40 || n < 0 || n >= target.size())
                throw FileError(
                    QStringLiteral("Die Datei %1 wird nicht geschrieben, weil ihre Verweise im Kreis führen.")
                        .arg(shown));
            target.truncate(n);
            // Example: the link /a/b/out pointing to "../c/f" becomes /a/c/f once cleanPath
            // removes the "..".
            path = QDir::cleanPath(QFileInfo(path).absoluteDir().absoluteFilePath(QFile::decodeName(target)));
            continue;
        }
        if (const QString kind = NonRegularKind(st.st_mode); !kind.isEmpty()) {
            // The path still equals the chosen one when no link was followed, so the message names
            // the file itself. Otherwise it names the end of the link chain.
            if (path == QFileInfo(chosen).absoluteFilePath())
                throw FileError(QStringLiteral("Die Datei %1 wird nicht geschrieben, weil sie keine gewöhnliche Datei "
                                               "ist, sondern %2.")
                                    .arg(shown, kind));
            throw FileError(QStringLiteral("Die Datei %1 wird nicht geschrieben, weil sie auf %2 verweist, und das ist "
                                           "keine gewöhnliche Datei, sondern %3.")
                                .arg(shown, QDir::toNativeSeparators(path), kind));
        }
        return path;
    }
#else
    if (QFileInfo(path).isDir())
        throw FileError(
            QStringLiteral(
                "Die Datei %1 wird nicht geschrieben, weil sie keine gewöhnliche Datei ist, sondern ein Ordner.")
                .arg(shown));
    return path;
#endif
}
