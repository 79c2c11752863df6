#pragma once

#include <QList>
#include <QString>

class Tdmod;

// One row of the main database's action log as the viewer shows it.
struct ActionLogRow
{
    QString station;
    QString zeit;
    QString event;
    QString license;
};

namespace ActionLog {

// Every row, grouped by station and newest first within a station. The times are compared by their
// value: stored times come with and without leading zeros, so their text does not sort. Rows whose time
// is no date come last within their station. Connects the main database and leaves it connected.
QList<ActionLogRow> load(Tdmod &dmod);

} // namespace ActionLog
