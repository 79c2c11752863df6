#pragma once

#include "MessageRecorder.h"
#include "TestSupport.h"
#include "foundation/TLocSettings.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <ostream>

// Rows of the tests' case tables print as their name (bring in with "using ::PrintTo;" beside them).
template <typename Case>
requires requires(const Case &c)
{
    c.what;
}
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.what;
}

// What goes into a test's update package. By default a correct package: content.sha names the
// package file and carries the digest of content.zip, both zips under the built-in passwords.
struct PackageSpec
{
    struct File
    {
        QString name;
        QByteArray data;
    };
    QList<File> payload;
    std::optional<QByteArray> contentZip; // the bytes of content.zip in place of those made from payload
    std::optional<QString> shaName;       // line 1 of content.sha; default: the package's file name
    std::optional<QString> shaDigest;     // line 2; default: the digest of content.zip
    bool withSha = true;
    bool withContentZip = true;
    std::optional<QByteArray> outerPassword;
    std::optional<QByteArray> innerPassword;
};

// A small content archive as the program reads it (archive password, one entry "tests.ini" holding
// text), the same bytes for the same text: the .lib files of the tests' payloads.
QByteArray contentArchive(const QByteArray &text);

// Writes the package to path (its file name is what content.sha names by default).
void writePackage(const QString &path, const PackageSpec &spec);
// The bytes of content.zip for a payload, as writePackage makes them.
QByteArray payloadZip(const QList<PackageSpec::File> &payload, const QByteArray &innerPassword);

// Every file below folder: relative path -> content. Shows that an installation changed nothing.
QMap<QString, QByteArray> snapshot(const QString &folder);
void writeFile(const QString &path, const QByteArray &bytes);
// The file's bytes; "<missing>" when it cannot be read.
QByteArray readFile(const QString &path);
// The file's bytes once it holds `lines` complete lines, waiting for another process to write them
// (at most 20 s); empty when it never does.
QByteArray waitForLines(const QString &path, int lines);

// Copies the built launcher into the folder (with a trailing separator); returns its path.
QString copyLauncher(const QString &folder);
// A stand-in for the program that the launcher starts: a script that writes its working folder and
// its number of arguments to started.txt in that folder.
void writeStandInProgram(const QString &path);

// A station for the update tests: per-user settings in a scratch folder (never the real user's), a
// program folder, the run's temp folder and loaded per-user settings in the run context; messages
// are recorded.
class UpdateStation
{
public:
    UpdateStation();
    ~UpdateStation();

    QString progDir() const { return m_prog.path(); }
    QString tempDir() const { return m_temp.path(); }
    TLocSettings &settings() { return m_settings; }
    MessageRecorder &messages() { return m_messages; }

private:
    ScratchDir m_home;
    ScratchDir m_prog;
    ScratchDir m_temp;
    TLocSettings m_settings;
    MessageRecorder m_messages;
};
