#include "TSimpleExceptionLog.h"

#include "FileUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TSimpleExceptionLog::TSimpleExceptionLog(const QString &fileName)
    : m_fileName(fileName.isEmpty() ? defaultFileName() : fileName)
{
}

TSimpleExceptionLog::~TSimpleExceptionLog()
{
    close();
}

namespace {

// The user's own folder for the log under the cache folder, made with mode 0700: a fixed name in the
// shared temp folder would belong to the first user who wrote it, and every other user's reports would
// be lost. Empty when there is no such folder of ours.
QString userLogFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return QString();
    const QString folder = cache + QStringLiteral("/zunderfeld");
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat st
    {
    };
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return QString();
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return QString();
    return folder + QLatin1Char('/');
}

} // namespace

QString TSimpleExceptionLog::defaultFileName()
{
    QString folder = userLogFolder();
    if (folder.isEmpty())
        folder = GetTempDir();
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    return folder + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".log");
}

void TSimpleExceptionLog::open()
{
    if (isOpen()) {
        m_wasEmpty = false;
        return;
    }
    // Never follow a link planted under our name (the folder may be the shared temp folder), and write
    // only into a plain file of our own. The reports may name children, so only we read it.
    const int fd =
        ::open(QFile::encodeName(m_fileName).constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    m_handle = fd;
    m_wasEmpty = st.st_size == 0;
}

void TSimpleExceptionLog::start()
{
    open();
    if (isOpen() && !m_wasEmpty)
        write(QString());
}

void TSimpleExceptionLog::write(const QString &text, int indent)
{
    if (!isOpen())
        return;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QByteArray bytes;
    QStringList lines = text.split(lineBreak);
    // A final line break ends the last line; it starts no empty one.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : std::as_const(lines)) {
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1) <= QLatin1Char(' '))
            --end;
        bytes += QByteArray(qMax(indent, 0), ' ') + line.left(end).toUtf8() + "\r\n";
    }
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_handle, data, static_cast<size_t>(left));
        if (n <= 0)
            return;
        data += n;
        left -= n;
    }
}

void TSimpleExceptionLog::close()
{
    if (isOpen())
        ::close(m_handle);
    m_handle = -1;
}
