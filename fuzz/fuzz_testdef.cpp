// Test and part definitions as the run reads them from tests.ini and a part's INI file.
#include "FuzzSupport.h"
#include "engine/StepDefinition.h"
#include "engine/TestDefinition.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const IniFile ini = IniFile::fromBytes(Fuzz::bytes(data, size));
    (void)ReadSlotNames(ini);
    for (int slot = 0; slot <= 6; ++slot)
        (void)ReadSlotLongName(ini, slot);
    for (int test = 0; test <= 3; ++test) {
        const TestDefinition def = ReadTestDefinition(ini, test);
        for (int part = 0; part <= def.parts.size() + 1 && part < 100; ++part) {
            (void)ClassifyPart(ReadPartName(ini, def.section, part));
            (void)ScoreGroupOfPart(ini, def.section, part);
        }
    }
    // The same bytes as a part file: its steps up to the first missing one.
    for (int step = 1; step < 200 && StepExists(ini, step); ++step)
        (void)ReadStep(ini, step);
    return 0;
}
