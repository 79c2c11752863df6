#pragma once

#include <QByteArray>
#include <QString>

// The demo program folder that run.sh starts the program on and that tests use as real content.
namespace DemoContent {

// File names of the two content archives that the program opens at start-up; the plain folders of
// developer mode carry the same names without extension.
inline constexpr char kConfigArchive[] = "configdemob.lib";
inline constexpr char kMediaArchive[] = "mediademob.lib";

// Writes a complete program folder at folder, which must not exist yet: zunderfeld.ini, data/data.db
// with a few children, both content archives (encrypted with password) and their plain folders. The
// folder appears only when everything is written. Throws AppException.
void build(const QString &folder, const QByteArray &password);

} // namespace DemoContent
