#pragma once

#include <QByteArray>
#include <QString>

// The demo program folder that run.sh starts the program on and that tests use as real content.
namespace DemoContent {

// File names of the two content archives that the program opens at start-up; the plain folders of
// developer mode carry the same names without extension.
inline constexpr char kConfigArchive[] = "configdemob.lib";
inline constexpr char kMediaArchive[] = "mediademob.lib";

// The folder is laid out as an installation of version 000000: [spawn] of zunderfeld.ini names the
// program file and the two versioned archives, and the archive names above are links to those, as
// the launcher leaves them.
inline constexpr char kVersion[] = "000000";
inline constexpr char kProgramFile[] = "kelvorn000000.exe";
inline constexpr char kConfigFile[] = "config000000.lib";
inline constexpr char kMediaFile[] = "media000000.lib";

// The rate of the spoken sounds in words per minute: a child's pace, and the quickest that espeak-ng
// speaks, for tests that run the content in real time.
inline constexpr int kChildSpeech = 135;
inline constexpr int kQuickSpeech = 450;

// Writes a complete program folder at folder, which must not exist yet: zunderfeld.ini, data/data.db
// with a few children, both content archives (encrypted with password, with their links) and their
// plain folders. The program file and the launcher are not written: run.sh puts the build there. The
// folder appears only when everything is written. Throws AppException.
void build(const QString &folder, const QByteArray &password, int wordsPerMinute = kChildSpeech);

} // namespace DemoContent
