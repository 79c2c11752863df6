#include "UpdateFixtures.h"

#include "ZipWriter.h"
#include "foundation/RunContext.h"
#include "foundation/Secrets.h"
#include "platform/Cp1252.h"
#include "update/Launcher.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

QByteArray contentArchive(const QByteArray &text)
{
    ZipWriter archive(Cp1252::encode(Secrets::archivePassword()), 5);
    archive.addFile(QStringLiteral("tests.ini"), text);
    return archive.finish();
}

QByteArray payloadZip(const QList<PackageSpec::File> &payload, const QByteArray &innerPassword)
{
    ZipWriter inner(innerPassword, 7);
    for (const PackageSpec::File &file : payload)
        inner.addFile(file.name, file.data);
    return inner.finish();
}

void writePackage(const QString &path, const PackageSpec &spec)
{
    // value_or takes an already built argument, so payloadZip runs even when contentZip is given.
    const QByteArray content = spec.contentZip.value_or(
        payloadZip(spec.payload, spec.innerPassword.value_or(Cp1252::encode(Secrets::updateInnerPassword()))));
    // The upper-case hex SHA-1 of content.zip; it is written even when withContentZip leaves
    // content.zip out.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex().toUpper());
    ZipWriter outer(spec.outerPassword.value_or(Cp1252::encode(Secrets::updateOuterPassword())), 3);
    if (spec.withContentZip)
        outer.addFile(QStringLiteral("content.zip"), content);
    if (spec.withSha) {
        // content.sha is two CRLF-ended lines in Cp1252, e.g. "prog.zip\r\n" followed by the
        // digest and "\r\n".
        const QString sha = spec.shaName.value_or(QFileInfo(path).fileName()) + QStringLiteral("\r\n") +
                            spec.shaDigest.value_or(digest) + QStringLiteral("\r\n");
        outer.addFile(QStringLiteral("content.sha"), Cp1252::encode(sha));
    }
    outer.save(path);
}

QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // The trailing separator makes mid strip the root exactly, leaving keys such as sub/a.txt.
    const QString root = QDir(folder).absolutePath() + QLatin1Char('/');
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path.mid(root.size()), readFile(path));
    }
    return files;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first; a failed open ends only this helper, with a fatal failure
    // recorded for the test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

QByteArray waitForLines(const QString &path, int lines)
{
    const QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        const QByteArray text = readFile(path);
        // A trailing newline is required so that a line still being written is not counted; more
        // lines than asked never match.
        if (text.endsWith('\n') && text.count('\n') == lines)
            return text;
        QThread::msleep(20);
    }
    return QByteArray();
}

QString copyLauncher(const QString &folder)
{
    const QString path = folder + LauncherFileName();
    EXPECT_TRUE(QFile::copy(testBinaryDir() + QStringLiteral("/src/app/") + LauncherFileName(), path));
    return path;
}

void writeStandInProgram(const QString &path)
{
    // The script writes to started.txt in its working folder, so the file shows where the launcher
    // started it and with how many arguments.
    writeFile(path, "#!/bin/sh\npwd > started.txt\necho \"$#\" >> started.txt\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

UpdateStation::UpdateStation()
{
    // Native per-user settings are pointed at the scratch home before the run context is reset and
    // filled.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.path());
    resetRunContext();
    ctx().progDir = m_prog.path();
    ctx().tempDir = m_temp.path();
    ctx().locSettings = &m_settings;
}

UpdateStation::~UpdateStation()
{
    // Resetting again leaves later tests none of this station's folders or settings.
    resetRunContext();
}
