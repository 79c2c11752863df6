// A workbook file as the imports open it, read into memory first (XLS or XLSX by its content): every
// sheet, every cell as text.
#include "FuzzSupport.h"
#include "platform/workbook/Workbook.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initApplication(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const auto reader = openWorkbook(QStringLiteral("fuzz" ZF_FUZZ_SUFFIX),
                                         QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        for (int i = 0; i < reader->sheetCount(); ++i) {
            const Worksheet sheet = reader->sheet(i);
            const UsedRange used = sheet.usedRange();
            // The imports walk the used range; a sheet's range is bounded by the format.
            for (int row = used.firstRow; row <= used.lastRow && row < used.firstRow + 50; ++row)
                for (int column = used.firstColumn; column <= used.lastColumn; ++column)
                    (void)sheet.cell(row, column).toText();
        }
    } catch (const WorkbookError &) {
    }
    return 0;
}
