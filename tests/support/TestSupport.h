#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <ostream>

class Tdmod;

// How long a test waits for something to start or to come: a program, a window, a server, a window
// manager, the web engine's first frame. A machine whose other cores are busy takes its time, and a wait
// that ends as soon as its condition holds costs nothing on an idle one. What must NOT happen quickly,
// and a time the program itself defines, keep their own short bounds.
constexpr int kStartMs = 60 * 1000;

// A private scratch folder for one test, removed afterwards.
class ScratchDir
{
public:
    ScratchDir();
    // The folder with a trailing separator.
    QString path() const;
    QString file(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

// A fresh run context with a data folder that holds a new, empty data.db and a data module on it.
// The data module is ctx().dmod for the fixture's lifetime.
class DataFixture
{
public:
    DataFixture();
    ~DataFixture();

    Tdmod &dmod() { return *m_dmod; }
    QString dataDir() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.file(name); }
    // Adds a child with the given names and birth date ('Y-M-D'); returns its id.
    QString addStudent(const QString &vor, const QString &nach, const QString &geb = QStringLiteral("2019-05-01"));

private:
    ScratchDir m_dir;
    std::unique_ptr<Tdmod> m_dmod;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// How far this process's resident memory rose above its size before work while work ran, in MB (the
// kernel's peak mark, reset first). A work that holds a file of n MB whole raises it by n MB at least.
double PeakRiseMb(const std::function<void()> &work);

// A text like the content's INI files of exactly size bytes: a section, then lines of about 1 KB, CR LF
// after each.
QByteArray iniTextOfSize(qsizetype size);

// Whether a FIFO stands at the path (a link is not followed).
bool isFifo(const QString &path);

// Folder of the build tree (for helper executables the tests start).
QString testBinaryDir();

// Readable QString values in failure messages.
void PrintTo(const QString &text, std::ostream *os);
