/*
 * Opens a picked file once, refusing anything but a regular file, and keeps the size it had then;
 * every later read, peek and copy works from that one open handle and stops at that size. Failures
 * throw FileError with a German message.
 */
#include "PickedFile.h"

#include "FileReasons.h"
#include "FileUtils.h"
#include "platform/AppException.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString megabytes(qint64 bytes)
{
    // Rounds up to whole megabytes: 1 byte gives 1, 1048577 bytes give 2.
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

} // namespace

PickedFile::PickedFile(const QString &path) : m_path(path)
{
    const auto refuse = [this](const QString &kind) {
        throw FileError(QStringLiteral("Die Datei %1 wird nicht gelesen, weil sie keine gewöhnliche Datei ist, "
                                       "sondern %2.")
                            .arg(shownName(), kind));
    };
    const auto cannotOpen = [this](int error) {
        throw FileError(QStringLiteral("Die Datei %1 kann nicht geöffnet werden, weil %2.")
                            .arg(shownName(), OpenFailureReason(error, m_path)));
    };
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    // Looked at before it is opened: opening a device may already do something.
    if (::stat(name.constData(), &st) != 0)
        cannotOpen(errno);
    if (const QString kind = NonRegularKind(st.st_mode); !kind.isEmpty())
        refuse(kind);
    // Without waiting for a writer, should a FIFO have taken the file's place meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        cannotOpen(errno);
    // Checked again on the open descriptor, since the path may have been replaced between stat and
    // open; a failed fstat counts as something else.
    if (::fstat(fd, &st) != 0 || !NonRegularKind(st.st_mode).isEmpty()) {
        const QString kind = NonRegularKind(st.st_mode);
        ::close(fd);
        refuse(kind.isEmpty() ? QStringLiteral("etwas anderes") : kind);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the QFile owns fd and closes it; on failure it is closed here.
    if (!m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        cannotOpen(EBADF);
    }
    // The size comes from the same fstat that proved the file regular.
    m_size = st.st_size;
#else
    // Without the POSIX calls the check and the open go by path.
    if (!QFileInfo(path).isFile())
        refuse(QFileInfo(path).isDir() ? QStringLiteral("ein Ordner") : QStringLiteral("etwas anderes"));
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        cannotOpen(QFileInfo::exists(path) ? EACCES : ENOENT);
    m_size = m_file.size();
#endif
}

PickedFile::~PickedFile() = default;

QString PickedFile::shownName() const
{
    return QDir::toNativeSeparators(m_path);
}

QByteArray PickedFile::readAll(qint64 maxBytes)
{
    if (m_size > maxBytes)
        throw FileError(QStringLiteral("Die Datei %1 ist zu groß zum Einlesen (höchstens %2 MB).")
                            .arg(shownName(), megabytes(maxBytes)));
    QByteArray content(m_size, Qt::Uninitialized);
    qint64 done = 0;
    // Reads at most m_size bytes, even if the file has grown since it was opened.
    while (done < m_size) {
        const qint64 n = m_file.read(content.data() + done, m_size - done);
        if (n < 0)
            throw FileError(
                QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(shownName(), m_file.errorString()));
        if (n == 0)
            break; // it became shorter meanwhile
        done += n;
    }
    content.truncate(done);
    return content;
}

QByteArray PickedFile::head(qint64 bytes) const
{
    QByteArray content(qMin(bytes, m_size), Qt::Uninitialized);
#ifdef Q_OS_UNIX
    // Read at its offset: the position of the open file stays where it is.
    qint64 done = 0;
    while (done < content.size()) {
        // pread at offset done needs no seek, so readAll's position is untouched; EINTR is
        // retried, while an error or end of file ends the read early.
        const ssize_t n = ::pread(m_file.handle(), content.data() + done, size_t(content.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    content.truncate(done);
#else
    QFile again(m_path);
    // Elsewhere a second QFile reads from the start, leaving m_file's position alone.
    content = again.open(QIODevice::ReadOnly) ? again.read(content.size()) : QByteArray();
#endif
    return content;
}

bool PickedFile::hasHoles() const
{
#if defined(Q_OS_LINUX) && defined(SEEK_HOLE)
    // A file system that knows no holes answers with the end of the file. The position goes back to
    // where reading stands.
    const int fd = m_file.handle();
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    // An lseek failure gives -1, which reports no holes.
    const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
    ::lseek(fd, position, SEEK_SET);
    return hole >= 0 && hole < m_size;
#else
    return false;
#endif
}

void PickedFile::copyTo(const QString &target, CopyProgress *progress)
{
    // CopyOpenFile reads from where m_file stands, at most m_size bytes.
    if (!CopyOpenFile(m_file, m_size, target, progress))
        throw FileError(QStringLiteral("Die Datei %1 kann nicht kopiert werden.").arg(shownName()));
}
