/*
 * Gives tests isolated surroundings: temporary folders, a run context pointed at a fresh database,
 * environment variables restored at scope exit, and small probes for memory, file type and the
 * build location. DataFixture resets the global run context both on entry and on exit, so a test
 * neither inherits nor leaves behind its state.
 */
#include "TestSupport.h"

#include "ProcessStatus.h"
#include "foundation/RunContext.h"
#include "foundation/Tdmod.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

ScratchDir::ScratchDir()
{
    m_dir.setAutoRemove(true);
}

QString ScratchDir::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString ScratchDir::file(const QString &name) const
{
    return path() + name;
}

DataFixture::DataFixture()
{
    resetRunContext();
    // QTemporaryDir::path has no trailing separator, so dataDir does not have one either.
    ctx().dataDir = m_dir.path();
    CreateMainDatabase(m_dir.file(QStringLiteral("data.db")));
    m_dmod = std::make_unique<Tdmod>();
    m_dmod->DB.setDatabase(m_dir.file(QStringLiteral("data.db")));
}

DataFixture::~DataFixture()
{
    // The data module goes before the run context is reset.
    m_dmod.reset();
    resetRunContext();
}

QString DataFixture::addStudent(const QString &vor, const QString &nach, const QString &geb)
{
    m_dmod->DB.connect();
    m_dmod->ExecSQL(QStringLiteral("insert into student(vor,nach,geb,demok) values(?,?,?,'N')"), {vor, nach, geb});
    // The id of the row just inserted on this connection, as text.
    return QString::number(m_dmod->DB.lastInsertRowId());
}

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    // m_had tells an unset variable from one set to empty, which the value from qgetenv alone
    // cannot.
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

double PeakRiseMb(const std::function<void()> &work)
{
    // Resets the peak to the present size.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    clearRefs.close();
    const qint64 before = ProcessStatusKb("VmRSS");
    work();
    // Both values are in kB. For example, 50000 before and a peak of 60240 give 10240 / 1024 = 10
    // MB.
    return double(ProcessStatusKb("VmHWM") - before) / 1024.0;
}

QByteArray iniTextOfSize(qsizetype size)
{
    QByteArray text = "[STEP1]\r\n";
    while (text.size() < size)
        text += "pic1=" + QByteArray(1000, 'a') + "\r\n";
    // The text is cut to size - 2 and then CR LF is appended, so it is exactly size bytes. For
    // example, size 20 gives the 9-byte header plus one 1007-byte line, cut to 18 bytes, plus CR
    // LF = 20.
    text.truncate(size - 2);
    return text + "\r\n";
}

bool isFifo(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

QString testBinaryDir()
{
    // ZF_BUILD_DIR is fixed when this file is compiled.
    return QStringLiteral(ZF_BUILD_DIR);
}

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
