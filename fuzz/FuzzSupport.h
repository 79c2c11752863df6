#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// What every fuzz target shares: the Qt application the readers expect, and a file for readers that
// open a path.
namespace Fuzz {

// Creates the application once (offscreen, so no display is needed). Call from LLVMFuzzerInitialize.
void initApplication(int *argc, char ***argv, bool gui);
inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}
// Writes the input to this process's own scratch file (same name each time) and returns its path.
QString writeInput(const uint8_t *data, size_t size, const char *suffix);

} // namespace Fuzz
