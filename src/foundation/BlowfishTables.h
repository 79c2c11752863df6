/*
 * Fixed starting P-array and S-boxes that the Blowfish constructor copies before keying.
 */
#pragma once

#include <QtGlobal>
#include <array>

namespace BlowfishTables {

extern const std::array<quint32, 18> initialP;
extern const std::array<std::array<quint32, 256>, 4> initialS;

} // namespace BlowfishTables
