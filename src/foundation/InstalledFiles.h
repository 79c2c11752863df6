#pragma once

#include <QStandardPaths>
#include <QString>

// Names that the program, the launcher and the update share.
namespace InstalledFiles {

// The content archives that the program opens in its folder. An installation keeps its versioned
// archives beside them; the launcher makes these names point at the ones [spawn] names.
inline QString mediaArchive()
{
    return QStringLiteral("mediademob.lib");
}
inline QString configArchive()
{
    return QStringLiteral("configdemob.lib");
}

// The local socket on which the running program answers (one program per user), in the user's
// private runtime folder (mode 0700): no other user can take or answer the name.
inline QString instanceSocket()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/zunderfeld-instance");
}

} // namespace InstalledFiles
