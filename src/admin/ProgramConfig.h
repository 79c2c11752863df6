#pragma once

#include "platform/IniFile.h"

#include <QList>
#include <QString>

// The station's program settings file zunderfeld.ini in the program folder: the keys of [config] that
// the start-up reads and the options page reads and writes. Every access opens the file afresh, as
// other stations running from the same folder may have changed it; writes go through IniFile, so every
// other line, comment and byte of the file stays as it was.
namespace ProgramConfig {

// progDir + "zunderfeld.ini".
QString fileName();
// The file as it is now; a missing or unreadable file reads as empty, so every key gives its default.
IniFile open();

// Reads datadir, countercolor, countersize, warnpanelheight and warnpanelcolor into the run context.
// A relative datadir counts from the program folder.
void readStartupKeys(const IniFile &ini);

// One entry of the test-variant list: the visible text (title and the birth-date hints), the variant
// number and whether it is offered.
struct TestVariant
{
    QString text;
    int number = 0;
    bool checked = false;
};

// The variants whose [TEST n] title in tests.ini is not empty, in the order of n, with the hints and
// check marks from zunderfeld.ini.
QList<TestVariant> testVariants(const IniFile &testsIni, const IniFile &ini);
// [config] globvol (default 25); soundVolume keeps it within 0..100.
int globalVolume(const IniFile &ini);
bool waitAfterTest(const IniFile &ini);

// testEnabled, testFrom and testUntil of every variant 1..50 from [config].
void LoadTestAgeLimits(const IniFile &ini);

// Writes waitaftertest, countercolor and warnpanelcolor in one save (nothing is half written), then
// refreshes the age limits. False when the file could not be written.
bool SaveOptions(bool waitAfterTestTicked);
// [config] test<n> := "1" or "0". False when the file could not be written.
bool writeTestEnabled(int n, bool enabled);
// [config] globvol := volume. False when the file could not be written.
bool writeGlobalVolume(int volume);

} // namespace ProgramConfig
