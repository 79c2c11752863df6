#pragma once

#include <functional>

class Tdmod;

// Brings a main database up to the current schema and, once per data set, copies every child's answer
// rows from the main database's legacy table ergebnis into the child's own result database.
namespace SchemaUpgrade {

// Adds the action-log table and the columns aktz and demok of student when a probe finds them missing.
void run(Tdmod &dmod);

enum class MigrationResult
{
    AlreadyDone,     // the marker says so; nothing was touched, no lock taken
    Migrated,        // every child copied and the marker written
    LockedElsewhere, // another station holds the system lock; the main database was disconnected
};

// What the window does around the migration.
struct MigrationHooks
{
    std::function<void(bool)> showProgress; // panel and hourglass on / off
    std::function<void()> progressStep;     // once per child and once per copied row: the window repaints
};

// The one-time results migration under the system lock. A rerun after a failure part-way copies no
// row twice: a child's result database ends up with each legacy row as often as the legacy table holds
// it. Errors propagate; the marker is then not written.
MigrationResult ResultsMigration(Tdmod &dmod, const MigrationHooks &hooks);

} // namespace SchemaUpgrade
