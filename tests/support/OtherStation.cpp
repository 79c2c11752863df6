/*
 * Drives a helper process that holds a lock on a data folder. Commands go to it as lines on its
 * standard input, and its answers come back as lines on its standard output, which reply() reads
 * one at a time.
 */
#include "OtherStation.h"

#include "TestSupport.h"

#include <QFile>

OtherStation::OtherStation(const QString &dataDir, const QString &lockName)
{
    m_process.setProgram(testBinaryDir() + QStringLiteral("/tests/foundation/zf_lock_holder"));
    m_process.setArguments({dataDir, lockName});
    m_process.start();
    m_process.waitForStarted(kStartMs);
}

OtherStation::~OtherStation()
{
    // Closing standard input gives the helper end of input. If it has not ended within 5 s, it is
    // killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished();
}

QString OtherStation::reply()
{
    // Waits in kStartMs steps until a whole line is there, and gives up with the placeholder when
    // a wait brings nothing.
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(kStartMs))
            return QStringLiteral("<no reply>");
    return QString::fromLatin1(m_process.readLine()).trimmed();
}

void OtherStation::send(const char *line)
{
    m_process.write(QByteArray(line) + '\n');
}

bool OtherStation::holdDatabase(const QString &database)
{
    m_process.write("exclusive " + QFile::encodeName(database) + '\n');
    return reply() == QLatin1String("held");
}

void OtherStation::kill()
{
    m_process.kill();
    m_process.waitForFinished();
}
