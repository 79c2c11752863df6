/*
 * Reads and writes the program's ini file in the program directory and copies its settings into
 * the shared RunContext. The read functions take an already opened IniFile; every write goes
 * through writeConfig, which opens the file anew, applies one change, saves, and returns false on
 * any exception. SaveOptions reloads the test age limits afterwards, so RunContext matches what
 * the file holds. Test variants are numbered 1 to kVariants.
 */
#include "ProgramConfig.h"

#include "MasterDataImport.h"
#include "foundation/DateUtils.h"
#include "foundation/RunContext.h"
#include "foundation/StrUtils.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kConfig = QStringLiteral("config");
// Variant numbers run from 1 to 50 and index the testEnabled, testFrom and testUntil entries
// directly.
constexpr int kVariants = 50;

// A date text as the options hold it (day.month.year); fallback when it is empty or no date. No other
// form counts: the stations sharing the file must read the same limits.
TDateTime limitDate(const QString &text, TDateTime fallback)
{
    // Read without a time, so "1.8.2015 10:00" gets the fallback.
    const QDate date = parseProgramDate(text);
    return date.isValid() ? DateUtils::toDateTime(date) : fallback;
}

// Writes one change into a fresh copy of the file; the file stays untouched when saving fails.
template <typename Change> bool writeConfig(Change change)
{
    try {
        IniFile ini(ProgramConfig::fileName());
        change(ini);
        ini.save();
        return true;
    } catch (...) {
        // Any exception, whether on opening, changing or saving, becomes a false result.
        return false;
    }
}

} // namespace

namespace ProgramConfig {

QString fileName()
{
    // The name is appended without a separator, so progDir must already end with one.
    return ctx().progDir + QStringLiteral("zunderfeld.ini");
}

IniFile open()
{
    try {
        return IniFile(fileName());
    } catch (...) {
        // An IniFile that cannot be opened is replaced by a default-constructed one, so callers
        // always get an object.
        return IniFile();
    }
}

void readStartupKeys(const IniFile &ini)
{
    RunContext &c = ctx();
    QString dataDir = ini.readString(kConfig, QStringLiteral("datadir"), c.progDir + QStringLiteral("data"));
    if (!dataDir.isEmpty() && QFileInfo(dataDir).isRelative())
        dataDir = QDir(c.progDir).filePath(dataDir);
    c.dataDir = AddBackslash(dataDir);
    c.counterColor = ini.readString(kConfig, QStringLiteral("countercolor"), QStringLiteral("e0e0e0"));
    c.counterSize = ini.readString(kConfig, QStringLiteral("countersize"), QStringLiteral("50"));
    c.warnPanelHeight = ini.readString(kConfig, QStringLiteral("warnpanelheight"), QStringLiteral("20"));
    c.warnPanelColor = ini.readString(kConfig, QStringLiteral("warnpanelcolor"), QStringLiteral("80FFFF"));
}

QList<TestVariant> testVariants(const IniFile &testsIni, const IniFile &ini)
{
    QList<TestVariant> list;
    for (int n = 1; n <= kVariants; ++n) {
        const QString title = testsIni.readString(QStringLiteral("TEST%1").arg(n), QStringLiteral("title"));
        // A variant without a title in the TEST<n> section is left out, so the numbers in the list
        // can have gaps.
        if (title.isEmpty())
            continue;
        TestVariant v;
        v.number = n;
        v.text = title;
        const QString until = ini.readString(kConfig, QStringLiteral("testuntil%1").arg(n));
        if (!until.isEmpty())
            v.text += QStringLiteral(" (geb. vor ") + until + QLatin1Char(')');
        const QString from = ini.readString(kConfig, QStringLiteral("testfrom%1").arg(n));
        if (!from.isEmpty())
            v.text += QStringLiteral(" (geb. ab ") + from + QLatin1Char(')');
        // A missing key counts as ticked; only the exact text "1" means ticked.
        v.checked = ini.readString(kConfig, QStringLiteral("test%1").arg(n), QStringLiteral("1")) == QLatin1String("1");
        list << v;
    }
    return list;
}

int globalVolume(const IniFile &ini)
{
    // Clamped on reading, so 150 reads as 100 and -5 as 0.
    return qBound(0, ini.readInteger(kConfig, QStringLiteral("globvol"), 25), 100);
}

bool waitAfterTest(const IniFile &ini)
{
    // Only the exact text "1" means waiting.
    return ini.readString(kConfig, QStringLiteral("waitaftertest"), QStringLiteral("0")) == QLatin1String("1");
}

void LoadTestAgeLimits(const IniFile &ini)
{
    RunContext &c = ctx();
    for (int n = 1; n <= kVariants; ++n) {
        c.testEnabled[n] =
            ini.readString(kConfig, QStringLiteral("test%1").arg(n), QStringLiteral("1")) == QLatin1String("1");
        c.testFrom[n] = limitDate(ini.readString(kConfig, QStringLiteral("testfrom%1").arg(n)), 0.0);
        // An absent or unreadable limit falls back to fixed bounds: 0.0 for the lower one and
        // 90000.0 for the upper one.
        c.testUntil[n] = limitDate(ini.readString(kConfig, QStringLiteral("testuntil%1").arg(n)), 90000.0);
    }
}

bool SaveOptions(bool waitAfterTestTicked)
{
    const RunContext &c = ctx();
    const bool saved = writeConfig([&](IniFile &ini) {
        ini.writeString(kConfig, QStringLiteral("waitaftertest"),
                        IIF(waitAfterTestTicked, QStringLiteral("1"), QStringLiteral("0")));
        ini.writeString(kConfig, QStringLiteral("countercolor"), c.counterColor);
        ini.writeString(kConfig, QStringLiteral("warnpanelcolor"), c.warnPanelColor);
    });
    // Reloaded even when saving failed, so the limits show what the file actually holds.
    LoadTestAgeLimits(open());
    return saved;
}

bool writeTestEnabled(int n, bool enabled)
{
    return writeConfig([&](IniFile &ini) {
        ini.writeString(kConfig, QStringLiteral("test%1").arg(n),
                        IIF(enabled, QStringLiteral("1"), QStringLiteral("0")));
    });
}

bool writeGlobalVolume(int volume)
{
    // Written as given; globalVolume clamps when reading, so 120 reads back as 100.
    return writeConfig([&](IniFile &ini) { ini.writeInteger(kConfig, QStringLiteral("globvol"), volume); });
}

} // namespace ProgramConfig
