#pragma once

#include <QList>
#include <QString>
#include <array>

class Tdmod;

// Rows of a child's result database: slot, subtest, step, answer, correct.
using ResultRows = QList<std::array<int, 5>>;

// Creates the child's result database in ctx().dataDir (when missing) and adds the rows; leaves DBTe
// disconnected.
void addResults(Tdmod &dmod, const QString &studentId, const ResultRows &rows);
