#include "PickedFile.h"

#include "FileUtils.h"
#include "platform/AppException.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// What a file that is no regular file is, for the message; empty for a regular file.
QString otherKind(mode_t mode)
{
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
}
#endif

QString megabytes(qint64 bytes)
{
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
    const auto cannotOpen = [this](const QString &reason) {
        throw FileError(QStringLiteral("Die Datei %1 kann nicht geöffnet werden: %2").arg(shownName(), reason));
    };
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    // Looked at before it is opened: opening a device may already do something.
    if (::stat(name.constData(), &st) != 0)
        cannotOpen(qt_error_string(errno));
    if (const QString kind = otherKind(st.st_mode); !kind.isEmpty())
        refuse(kind);
    // Without waiting for a writer, should a FIFO have taken the file's place meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        cannotOpen(qt_error_string(errno));
    if (::fstat(fd, &st) != 0 || !otherKind(st.st_mode).isEmpty()) {
        const QString kind = otherKind(st.st_mode);
        ::close(fd);
        refuse(kind.isEmpty() ? QStringLiteral("etwas anderes") : kind);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        cannotOpen(m_file.errorString());
    }
    m_size = st.st_size;
#else
    if (!QFileInfo(path).isFile())
        refuse(QFileInfo(path).isDir() ? QStringLiteral("ein Ordner") : QStringLiteral("etwas anderes"));
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        cannotOpen(m_file.errorString());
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

void PickedFile::copyTo(const QString &target, CopyProgress *progress)
{
    if (!CopyOpenFile(m_file, m_size, target, progress))
        throw FileError(QStringLiteral("Die Datei %1 kann nicht kopiert werden.").arg(shownName()));
}
