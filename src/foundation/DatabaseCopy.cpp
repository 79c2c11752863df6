#include "DatabaseCopy.h"

#include "FileReasons.h"
#include "PickedFile.h"
#include "platform/AppException.h"
#include "platform/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates the target exclusively; false with errno set when that fails.
bool createTarget(const QByteArray &targetName)
{
    const int fd = ::open(targetName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Copies every page of the source in one step, that is under a single read lock: the copy is the state
// of one moment. Returns SQLite's result; message gets SQLite's text on failure.
int backupAll(sqlite3 *src, sqlite3 *dst, int busyMs, QString *message)
{
    sqlite3_backup *b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) {
        *message = QString::fromUtf8(sqlite3_errmsg(dst));
        return sqlite3_errcode(dst);
    }
    int rc;
    int waited = 0;
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (waited >= busyMs)
            break;
        sqlite3_sleep(20);
        waited += 20;
    }
    const int finished = sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE && finished == SQLITE_OK)
        return SQLITE_OK;
    // The source's own message says more than the bare code (a damaged page, a locked file).
    const int code = rc == SQLITE_DONE ? finished : rc;
    const char *srcMessage = sqlite3_errcode(src) == code ? sqlite3_errmsg(src) : nullptr;
    *message = QString::fromUtf8(srcMessage ? srcMessage : sqlite3_errstr(code));
    return code;
}

quint32 bigEndian32(const QByteArray &bytes, int offset)
{
    return quint32(quint8(bytes[offset])) << 24 | quint32(quint8(bytes[offset + 1])) << 16 |
           quint32(quint8(bytes[offset + 2])) << 8 | quint32(quint8(bytes[offset + 3]));
}

} // namespace

DatabaseCopyResult CopyDatabase(const QString &source, const QString &target, int busyMs, QString *error)
{
    const QByteArray targetName = QFile::encodeName(target);
    if (!createTarget(targetName)) {
        if (errno == EEXIST)
            return DatabaseCopyResult::NameTaken;
        if (error)
            *error = target + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return DatabaseCopyResult::Failed;
    }

    sqlite3 *src = nullptr;
    sqlite3 *dst = nullptr;
    QString message;
    bool ok = false;
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        message = QString::fromUtf8(sqlite3_errmsg(src));
    else if (sqlite3_open_v2(targetName.constData(), &dst, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        message = QString::fromUtf8(sqlite3_errmsg(dst));
    else
        ok = backupAll(src, dst, busyMs, &message) == SQLITE_OK;
    sqlite3_close_v2(src);
    sqlite3_close_v2(dst);
    if (!ok) {
        QFile::remove(target);
        if (error)
            *error = message;
    }
    return ok ? DatabaseCopyResult::Done : DatabaseCopyResult::Failed;
}

void CopyPickedDatabase(const QString &picked, const QString &target, int busyMs)
{
    const PickedFile file(picked);
    const QString shown = QDir::toNativeSeparators(picked);
    // SQLite names the journal after the file that a link points to.
    const QString real = QFileInfo(picked).canonicalFilePath();
    if (real.isEmpty())
        throw FileError(
            QStringLiteral("Die Datei %1 kann nicht geöffnet werden, weil sie nicht vorhanden ist.").arg(shown));
    // SQLite opens these beside the file without asking what they are: a FIFO would keep it waiting.
    bool hasWal = false;
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        const QString companion = real + QLatin1String(suffix);
        struct stat st;
        if (::lstat(QFile::encodeName(companion).constData(), &st) != 0)
            continue;
        if (const QString kind = NonRegularKind(st.st_mode); !kind.isEmpty() || S_ISLNK(st.st_mode))
            throw FileError(QStringLiteral("Die Datei %1 wird nicht gelesen, weil neben ihr %2 liegt, das keine "
                                           "gewöhnliche Datei ist, sondern %3.")
                                .arg(shown, QDir::toNativeSeparators(companion),
                                     S_ISLNK(st.st_mode) ? QStringLiteral("ein Verweis") : kind));
        hasWal = hasWal || qstrcmp(suffix, "-wal") == 0;
    }

    // The file header: bytes 18 and 19 say WAL mode; the size in pages at 28 counts only when the
    // change counter at 24 equals the one at 92 (SQLite before 3.7 did not keep it), else SQLite takes
    // the file's size for the database's.
    const QByteArray header = file.head(100);
    const bool walMode = header.size() == 100 && (header[18] == 2 || header[19] == 2);
    const bool sizeInHeader =
        header.size() == 100 && bigEndian32(header, 28) != 0 && bigEndian32(header, 24) == bigEndian32(header, 92);
    if (header.size() == 100 && !sizeInHeader && file.hasHoles())
        throw DatabaseError(QStringLiteral("Die Datei %1 hat Lücken, die nie geschrieben wurden, und ihr Kopf nennt "
                                           "nicht die Größe der Datenbank: So ist keine Sicherung geschrieben.")
                                .arg(shown));

    // Read-only, as SQLite reads it: with the locks of the other programs respected and a hot journal
    // refused rather than played back. A WAL file is read with its shared memory left as it is; without
    // WAL file the pages of a WAL-mode file are all in it, and SQLite must not create one beside it.
    QString uri =
        QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(real, "/")) + QStringLiteral("?mode=ro");
    if (hasWal)
        uri += QStringLiteral("&readonly_shm=1");
    else if (walMode)
        uri += QStringLiteral("&immutable=1");

    sqlite3 *src = nullptr;
    sqlite3 *dst = nullptr;
    bool created = false;
    bool done = false;
    const auto close = qScopeGuard([&] {
        sqlite3_close_v2(src);
        sqlite3_close_v2(dst);
        if (created && !done)
            QFile::remove(target);
    });
    const auto fail = [&](int code, const QString &text) {
        if (code == SQLITE_READONLY_ROLLBACK)
            throw DatabaseError(QStringLiteral("Die Datei %1 ist nicht fertig geschrieben: Das Programm, das sie "
                                               "schrieb, wurde mitten in einer Änderung beendet (daneben liegt noch "
                                               "%2). Eine unfertige Sicherung wird nicht eingelesen.")
                                    .arg(shown, QDir::toNativeSeparators(real + QStringLiteral("-journal"))));
        if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
            throw DatabaseError(QStringLiteral("Die Datei %1 wird gerade von einem anderen Programm geschrieben. Bitte "
                                               "versuchen Sie es noch einmal, wenn es damit fertig ist.")
                                    .arg(shown));
        if ((code & 0xff) == SQLITE_CANTOPEN && hasWal)
            throw DatabaseError(
                QStringLiteral("Die Datei %1 ist nicht fertig geschrieben: Neben ihr liegt %2, aber die "
                               "dazugehörige Datei %3 fehlt.")
                    .arg(shown, QDir::toNativeSeparators(real + QStringLiteral("-wal")),
                         QDir::toNativeSeparators(real + QStringLiteral("-shm"))));
        throw SqliteConnection::error(code, picked, text);
    };
    int rc = sqlite3_open_v2(uri.toUtf8().constData(), &src, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(src, 1);
        sqlite3_busy_timeout(src, busyMs);
        // Reading the schema takes the read lock or says why not.
        rc = sqlite3_exec(src, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK)
        fail(rc, QString::fromUtf8(sqlite3_errmsg(src)));

    const QByteArray targetName = QFile::encodeName(target);
    if (!createTarget(targetName))
        throw FileError(QStringLiteral("Die Datei %1 kann nicht angelegt werden, weil %2.")
                            .arg(QDir::toNativeSeparators(target), OpenFailureReason(errno, target)));
    created = true;
    if (sqlite3_open_v2(targetName.constData(), &dst, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw SqliteConnection::error(sqlite3_errcode(dst), target, QString::fromUtf8(sqlite3_errmsg(dst)));
    QString message;
    if (const int code = backupAll(src, dst, busyMs, &message); code != SQLITE_OK)
        fail(code, message);
    // The copy of a WAL-mode file would be one too, with files of its own beside it.
    if (sqlite3_exec(dst, "pragma journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw SqliteConnection::error(sqlite3_errcode(dst), target, QString::fromUtf8(sqlite3_errmsg(dst)));
    done = true;
}
