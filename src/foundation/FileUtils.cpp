#include "FileUtils.h"

#include "StrUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

namespace {

// Writing a file proves more than the folder's permission bits: a full disk, a read-only mount or a
// missing folder all fail here. The test file gets a unique name, created exclusively, so that a
// shared folder such as /tmp offers nothing to race for.
bool canWriteIn(const QString &folder)
{
    QTemporaryFile probe(folder + QStringLiteral("TMPTMP-XXXXXX.TMP"));
    probe.setAutoRemove(false);
    if (!probe.open())
        return false;
    const bool written = probe.write("ABCDEFGHIJKLMNOPQ\n") == 18 && probe.flush();
    probe.close();
    return QFile::remove(probe.fileName()) && written;
}

bool sameFile(const QString &source, const QString &target)
{
    if (source == target)
        return true;
    const QString canonicalTarget = QFileInfo(target).canonicalFilePath();
    return !canonicalTarget.isEmpty() && canonicalTarget == QFileInfo(source).canonicalFilePath();
}

struct CopyOptions
{
    qint64 blockSize;
    CopyProgress *progress;
    bool processEvents;
    bool keepTimeAndPermissions;
};

// QSaveFile writes to a temporary file beside the target and renames it over the target only after
// every byte was written; an uncommitted QSaveFile removes its temporary file.
bool copyFrom(QFile &in, qint64 limit, const QString &target, const CopyOptions &options)
{
    const qint64 total = limit < 0 ? in.size() : limit;
    if (options.progress) {
        options.progress->setPosition(0);
        options.progress->setMaximum(total);
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;

    QByteArray buffer(options.blockSize, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 wanted = limit < 0 ? buffer.size() : std::min<qint64>(buffer.size(), limit - copied);
        if (wanted == 0)
            break;
        const qint64 n = in.read(buffer.data(), wanted);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            return false;
        copied += n;
        if (options.progress)
            options.progress->setPosition(copied);
        if (options.processEvents)
            QCoreApplication::processEvents();
    }
    if (options.keepTimeAndPermissions) {
        if (!out.flush())
            return false;
        out.setFileTime(in.fileTime(QFileDevice::FileModificationTime), QFileDevice::FileModificationTime);
    }
    if (!out.commit())
        return false;
    if (options.keepTimeAndPermissions)
        QFile::setPermissions(target, in.permissions());
    return true;
}

bool copyFile(const QString &source, const QString &target, const CopyOptions &options)
{
    if (sameFile(source, target))
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    return copyFrom(in, -1, target, options);
}

// Blocks of 8193 bytes, one progress step each.
constexpr CopyOptions withProgress(CopyProgress *progress)
{
    return {8193, progress, true, true};
}

constexpr CopyOptions plain()
{
    return {64 * 1024, nullptr, false, false};
}

} // namespace

CopyProgress::~CopyProgress() = default;

QString GetTempDir()
{
    for (const QString &candidate : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        if (candidate.isEmpty())
            continue;
        const QString folder = AddBackslash(candidate);
        if (canWriteIn(folder))
            return folder;
    }
    return QString();
}

bool CopyFileWithProgress(const QString &source, const QString &target, CopyProgress *progress)
{
    return copyFile(source, target, withProgress(progress));
}

bool CopyFileStream(const QString &source, const QString &target)
{
    return copyFile(source, target, plain());
}

bool CopyOpenFile(QFile &source, qint64 limit, const QString &target, CopyProgress *progress)
{
    return copyFrom(source, limit, target, progress ? withProgress(progress) : plain());
}

bool IsPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}
