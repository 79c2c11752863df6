// The INI reader: every section and key read back, a value written and the file put together again.
#include "FuzzSupport.h"
#include "platform/IniFile.h"

// No try block surrounds these calls, so any exception thrown by the INI code ends the run as a
// crash.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IniFile ini = IniFile::fromBytes(Fuzz::bytes(data, size));
    const QStringList sections = ini.readSections();
    for (const QString &section : sections) {
        // Every key of every parsed section is read back as a string, an integer and a bool.
        for (const QString &key : ini.readSection(section)) {
            (void)ini.readString(section, key);
            (void)ini.readInteger(section, key, -1);
            (void)ini.readBool(section, key, false);
        }
        (void)ini.readSectionValues(section);
    }
    ini.writeString(QStringLiteral("fuzz"), QStringLiteral("key"), QStringLiteral("Wert"));
    // The deletion runs only when the input held a section; after it, the edited file is
    // serialised and parsed once more.
    if (!sections.isEmpty())
        ini.deleteKey(sections.first(), QStringLiteral("part1"));
    (void)IniFile::fromBytes(ini.toBytes());
    return 0;
}
