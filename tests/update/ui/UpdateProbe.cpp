// The program file that the whole-way update test installs and the launcher starts. It opens its
// folder as the program does and writes what it finds to probe.txt there: the version its marker
// carries (the test sets it in a copy), its own file, its folder, its arguments, the tests that the
// start dialog offers and the text media/version.txt of the media archive.
#include "admin/ProgramConfig.h"
#include "admin/TestOffer.h"
#include "admin/ui/TstartTest.h"
#include "foundation/InstalledFiles.h"
#include "foundation/RunContext.h"
#include "foundation/StrUtils.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>

[[gnu::used]] static const char kProbeVersion[] = "ZF-UPDATE-PROBE=000000";

namespace {

QString ownVersion()
{
    QFile self(QCoreApplication::applicationFilePath());
    if (!self.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QRegularExpression marker(QStringLiteral("ZF-UPDATE-PROBE=([0-9]{6})"));
    const QRegularExpressionMatch match = marker.match(QString::fromLatin1(self.readAll()));
    return match.hasMatch() ? match.captured(1) : QStringLiteral("?");
}

QString offeredTests(const QString &progDir)
{
    ProgramConfig::LoadTestAgeLimits(IniFile(progDir + QStringLiteral("zunderfeld.ini")));
    const TozmZipFileSys config(progDir + InstalledFiles::configArchive(), false);
    const IniFile tests = config.GetIni(QStringLiteral("tests.ini"));
    TstartTest dialog;
    dialog.setOffer(TestOffer::build(tests, QDate()), QStringLiteral("Probe"), tests);
    QStringList shown;
    for (int i = 0; i < dialog.cbb1->count(); ++i)
        shown << dialog.cbb1->itemText(i);
    return shown.isEmpty() ? dialog.Label1->text() : shown.join(QLatin1Char('|'));
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString progDir = AddBackslash(QDir::currentPath());
    ctx().progDir = progDir;
    QStringList report{QStringLiteral("version=") + ownVersion(),
                       QStringLiteral("program=") +
                           QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath(),
                       QStringLiteral("folder=") + QFileInfo(QDir::currentPath()).canonicalFilePath(),
                       QStringLiteral("arguments=%1").arg(argc - 1)};
    try {
        report << QStringLiteral("offered=") + offeredTests(progDir);
        const TozmZipFileSys media(progDir + InstalledFiles::mediaArchive(), false);
        report << QStringLiteral("media=") + media.GetStringList(QStringLiteral("version.txt")).join(QLatin1Char(' '));
    } catch (const std::exception &e) {
        report << QStringLiteral("error=") + QString::fromUtf8(e.what());
    }
    // Written under another name and renamed, so the test never reads half a report.
    QFile file(progDir + QStringLiteral("probe.txt.part"));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write((report.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    file.close();
    return QFile::rename(file.fileName(), progDir + QStringLiteral("probe.txt")) ? 0 : 1;
}
