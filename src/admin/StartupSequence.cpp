/*
 * Runs the window-free start-up steps against the shared run context from ctx(). prepare fills
 * defaults and the program folder; openArchives creates the two archive file systems, which this
 * object owns while the context holds only their pointers; openMainDatabase connects data.db of
 * dataDir. readSlotNames reads from the configuration archive, so it needs openArchives first.
 */
#include "StartupSequence.h"

#include "ProgramConfig.h"
#include "foundation/PrivateTempDir.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"
#include "foundation/TozmZipFileSys.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

StartupSequence::StartupSequence(Tdmod &dmod) : m_dmod(dmod) {}

StartupSequence::~StartupSequence()
{
    // Clears the context's pointers only when they still point at the archives this object owns
    // and is about to delete.
    RunContext &c = ctx();
    if (c.mediaFS == m_mediaFS.get())
        c.mediaFS = nullptr;
    if (c.configFS == m_configFS.get())
        c.configFS = nullptr;
}

bool StartupSequence::detectDevMode(const QString &progDir)
{
    for (const QString &archive : {kMediaArchive, kConfigArchive}) {
        const QString folder = progDir + QFileInfo(archive).completeBaseName();
        // Developer mode needs, for both archives, the archive file absent and the folder named
        // like it without its extension present. For an archive a.zip in /p/: /p/a.zip missing and
        // /p/a a folder.
        if (QFileInfo::exists(progDir + archive) || !QFileInfo(folder).isDir())
            return false;
    }
    return true;
}

void StartupSequence::prepare(const QString &progDir, int dpiScale)
{
    RunContext &c = ctx();
    c.testRunning = false;
    c.dpiScale = dpiScale;
    // Later paths are built as progDir + name, so the folder has to end with a slash.
    c.progDir = progDir.endsWith(QLatin1Char('/')) ? progDir : progDir + QLatin1Char('/');
    c.tempDir = PrivateTempDir::create();
    c.devMode = detectDevMode(c.progDir);
    // Stations that collide on the database wait for different times, so they do not collide again.
    m_dmod.DB.setTimeOut(5000 + static_cast<int>(QRandomGenerator::global()->bounded(2500)));
    c.curStudentId.clear();
    c.langCode = QStringLiteral("de");
    c.lockName.clear();
}

void StartupSequence::readProgramConfig()
{
    ProgramConfig::readStartupKeys(ProgramConfig::open());
}

void StartupSequence::openArchives()
{
    RunContext &c = ctx();
    m_mediaFS = std::make_unique<TozmZipFileSys>(c.progDir + kMediaArchive, c.devMode);
    m_configFS = std::make_unique<TozmZipFileSys>(c.progDir + kConfigArchive, c.devMode);
    c.mediaFS = m_mediaFS.get();
    c.configFS = m_configFS.get();
}

void StartupSequence::resetTestVariants()
{
    RunContext &c = ctx();
    c.showTreeInRun = false;
    for (int n = 1; n <= 50; ++n) {
        c.testEnabled[n] = true;
        c.testFrom[n] = 0.0;
        // The largest 32-bit signed int, used as the open upper end of the range.
        c.testUntil[n] = 2147483647.0;
    }
}

bool StartupSequence::folderWritable(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // QTemporaryFile fills XXXXXX with a unique name and removes the file when it is destroyed, so
    // the test leaves nothing behind.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("XXXXXX.TMP")));
    if (!file.open())
        return false;
    const bool written = file.write("test\r\n") == 6 && file.flush();
    file.close();
    return written;
}

QStringList StartupSequence::writeTests() const
{
    const RunContext &c = ctx();
    QStringList messages;
    if (!folderWritable(c.tempDir)) {
        // With no private temp folder the message names the system temp path instead.
        const QString shown = c.tempDir.isEmpty() ? QDir::tempPath() + QLatin1Char('/') : c.tempDir;
        messages << QStringLiteral("Es besteht offenbar kein Schreibrecht auf das temporäre Verzeichnis ") + shown +
                        QStringLiteral(".\r\n\nBitte stellen Sie sicher, dass der angemeldete Benutzer die "
                                       "ausreichenden Rechte besitzt und dass dieses Verzeichnis anlegbar und "
                                       "beschreibbar ist.");
    }
    if (!folderWritable(c.dataDir)) {
        messages << QStringLiteral("Es besteht offenbar kein Schreibrecht auf das Datenverzeichnis ") + c.dataDir +
                        QStringLiteral(".\r\n\nBitte stellen Sie sicher, dass der angemeldete Benutzer die "
                                       "ausreichenden Rechte besitzt.");
    }
    return messages;
}

void StartupSequence::openMainDatabase()
{
    m_dmod.DB.disconnect();
    m_dmod.DB.setDatabase(ctx().dataDir + QStringLiteral("data.db"));
    m_dmod.DB.connect();
    // A restore that was cut short is finished or undone before anything reads a child's files.
    m_dmod.RecoverUnits();
}

void StartupSequence::readSlotNames()
{
    const IniFile tests = m_configFS->GetIni(QStringLiteral("tests.ini"));
    // Indices 1..5 are filled and index 0 is left alone; an empty name makes
    // StudentListModel::columnsFor leave out that slot's column.
    for (int slot = 1; slot <= 5; ++slot)
        ctx().slotNames[slot] = tests.readString(QStringLiteral("general"), QStringLiteral("slot%1").arg(slot));
}
