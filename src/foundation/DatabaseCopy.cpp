#include "DatabaseCopy.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

DatabaseCopyResult CopyDatabase(const QString &source, const QString &target, int busyMs, QString *error)
{
    const QByteArray targetName = QFile::encodeName(target);
    const int fd = ::open(targetName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            return DatabaseCopyResult::NameTaken;
        if (error)
            *error = target + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return DatabaseCopyResult::Failed;
    }
    ::close(fd);

    sqlite3 *src = nullptr;
    sqlite3 *dst = nullptr;
    QString message;
    bool ok = false;
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        message = QString::fromUtf8(sqlite3_errmsg(src));
    } else if (sqlite3_open_v2(targetName.constData(), &dst, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        message = QString::fromUtf8(sqlite3_errmsg(dst));
    } else if (sqlite3_backup *b = sqlite3_backup_init(dst, "main", src, "main")) {
        // One step copies every page under a single read lock: the copy is the state of one moment.
        int rc;
        int waited = 0;
        while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (waited >= busyMs)
                break;
            sqlite3_sleep(20);
            waited += 20;
        }
        const int finished = sqlite3_backup_finish(b);
        ok = rc == SQLITE_DONE && finished == SQLITE_OK;
        if (!ok)
            message = QString::fromUtf8(sqlite3_errstr(rc == SQLITE_DONE ? finished : rc));
    } else {
        message = QString::fromUtf8(sqlite3_errmsg(dst));
    }
    sqlite3_close_v2(src);
    sqlite3_close_v2(dst);
    if (!ok) {
        QFile::remove(target);
        if (error)
            *error = message;
    }
    return ok ? DatabaseCopyResult::Done : DatabaseCopyResult::Failed;
}
