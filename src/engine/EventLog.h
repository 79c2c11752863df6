#pragma once

#include <QString>
#include <functional>

class Tdmod;

// The numbers stored in the column event of a result database's log.
enum TestEventCode : int
{
    evClickHit = 0,
    evClickMiss = 1,
    evBalloonStart = 2,
    evBalloonSettled = 3,
    evQuestionAsked = 4,
    evQuestionRepeated = 5,
    evTestStart = 6,
    evTestEnd = 7,
    evTestPause = 8,
    evTestResume = 9,
    evTestAbort = 10,
    evZididClicked = 11,
    evChestClicked = 12,
    evIntroItemMiss = 13,
    evIntroItemHit = 14,
    evPBInstructionClicked = 15,
    evPBClickedWhileDemo = 16,
    evWarningBarOn = 17,
    evWarningBarOff = 18,
};

// The documented name of an event code ("Click Hit" .. "Warning bar off"); empty for other numbers.
QString TestEventName(int code);

// Writes the test events of a run into the table log of the child's result database (DBTe), one
// statement per event, connecting and disconnecting around it.
class EventLog
{
public:
    explicit EventLog(Tdmod &dmod);

    // Creates the log table when the result database lacks it. Raises when the database cannot be used.
    void EnsureLogTable();
    // Writes one event. While suppressed (the review tree is shown) nothing is written. Test end, pause,
    // resume and the instruction-picture click carry the part and step of the last other event. Never
    // raises: an event that cannot be written is lost.
    void LogEvent(int subtest, int step, int event, int distance) noexcept;

    // Asked before every event: true while events must not be written.
    void setSuppressed(std::function<bool()> suppressed) { m_suppressed = std::move(suppressed); }
    int lastEventPart() const { return m_lastPart; }
    int lastEventStep() const { return m_lastStep; }

private:
    Tdmod &m_dmod;
    std::function<bool()> m_suppressed;
    int m_lastPart = 0;
    int m_lastStep = 0;
};
