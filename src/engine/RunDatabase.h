#pragma once

#include <QString>

class Clock;
class Tdmod;

// The writes of a run to the child's result database (DBTe) and the main database (DB), each
// connecting and disconnecting around its work. Values are bound; the slot number is range-checked
// before it becomes part of a column name.
class RunDatabase
{
public:
    RunDatabase(Tdmod &dmod, Clock &clock);

    // The highest row id of the event table when the run starts: every event above it was written by
    // this run. Raises when the table cannot be read.
    qint64 ReadLogAnchor();

    // Removes the stored answers of the slot behind a part's start point (steps after step in part, and
    // every later part), and this run's own events behind it: events at or below logAnchor may belong to
    // another slot of the child (the event table has no slot) and are kept. One transaction; raises on
    // failure with DBTe disconnected.
    void ClearBehind(qint64 studentId, int slot, int part, int step, qint64 logAnchor);

    // Stores the result row of a step, replacing an older row of the same step, in one transaction.
    // Raises on failure with DBTe disconnected.
    void WriteResultRow(qint64 studentId, int slot, int part, int step, int answer, int correct);
    // WriteResultRow with up to three attempts and a random pause below 1 s (no message dispatch) after
    // every failed one, the last included. False when every attempt failed.
    bool StoreResultRow(qint64 studentId, int slot, int part, int step, int answer, int correct);
    int resultAttempts() const { return m_resultAttempts; }

    // Sets the slot's status to "1" (complete) in the main database: up to 11 attempts, a random pause
    // of up to 2 s (no message dispatch) after each failed one. False when every attempt failed.
    bool MarkSlotComplete(qint64 studentId, int slot);
    int completionAttempts() const { return m_completionAttempts; }

private:
    Tdmod &m_dmod;
    Clock &m_clock;
    int m_completionAttempts = 0;
    int m_resultAttempts = 0;
};
