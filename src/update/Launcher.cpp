#include "Launcher.h"

#include "ComponentVersions.h"
#include "foundation/FileUtils.h"

#include <QFileInfo>
#include <QProcess>

namespace {

bool startDetached(const QString &program, const QString &folder)
{
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(folder);
    return process.startDetached();
}

} // namespace

QString LauncherFileName()
{
    return QStringLiteral("zunderfeld-launcher");
}

bool StartLauncher(const QString &progDir)
{
    return startDetached(progDir + LauncherFileName(), progDir);
}

QString StartSpawnedProgram(const QString &progDir)
{
    const QString runexe = SpawnRunExe(progDir);
    if (!IsPlainFileName(runexe))
        return QStringLiteral("Ungültiger Programmname in zunderfeld.ini: ") + runexe;
    const QString program = progDir + runexe;
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return program + QStringLiteral(" nicht vorhanden!");
    if (!startDetached(program, progDir))
        return program + QStringLiteral(" kann nicht gestartet werden!");
    return QString();
}
