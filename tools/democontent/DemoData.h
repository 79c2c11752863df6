#pragma once

#include <QString>

// The demo data set: a fresh data.db with a few children, one of them the demonstration entry.
namespace DemoData {

// Creates dataDir/data.db (dataDir must exist and hold no data.db yet).
void writeDataFolder(const QString &dataDir);

} // namespace DemoData
