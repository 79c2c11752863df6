/*
 * Names the event codes and writes them into the log table of DBTe. TestEventName looks a code up
 * by index, so its array must keep the order of TestEventCode. EnsureLogTable leaves the
 * connection as it found it, while LogEvent connects and disconnects around each insert.
 */
#include "EventLog.h"

#include "foundation/Tdmod.h"

#include <array>

QString TestEventName(int code)
{
    static const std::array<const char *, 19> names = {
        "Click Hit",
        "Click miss",
        "Balloon start",
        "Balloon settled",
        "Question asked",
        "Question repeated",
        "Test start",
        "Test end",
        "Test pause",
        "Test resume",
        "Test abort",
        "Zidid clicked",
        "Chest clicked",
        "Intro Item miss",
        "Intro Item hit",
        "PB Instruction Clicked",
        "PB Clicked while demo",
        "Warning bar on",
        "Warning bar off",
    };
    // Negative codes and codes from 19 up give an empty name.
    if (code < 0 || code >= static_cast<int>(names.size()))
        return QString();
    return QString::fromLatin1(names[static_cast<size_t>(code)]);
}

EventLog::EventLog(Tdmod &dmod) : m_dmod(dmod) {}

void EventLog::EnsureLogTable()
{
    // Only a connection opened here is closed again, on the error path before rethrowing as well.
    const bool wasConnected = m_dmod.DBTe.connected();
    if (!wasConnected)
        m_dmod.DBTe.connect();
    try {
        m_dmod.ExecSQLTe(QStringLiteral("create table if not exists log (ts timestamp, subtest integer, step integer, "
                                        "event integer, distance integer)"));
    } catch (...) {
        if (!wasConnected)
            m_dmod.DBTe.disconnect();
        throw;
    }
    if (!wasConnected)
        m_dmod.DBTe.disconnect();
}

void EventLog::LogEvent(int subtest, int step, int event, int distance) noexcept
{
    try {
        if (m_suppressed && m_suppressed())
            return;
        // These four events have no position of their own. For example, a pause after an event of
        // part 3, step 5 is logged as part 3, step 5; all other events update that remembered
        // position.
        if (event == evTestEnd || event == evTestPause || event == evTestResume || event == evPBInstructionClicked) {
            subtest = m_lastPart;
            step = m_lastStep;
        } else {
            m_lastPart = subtest;
            m_lastStep = step;
        }
        m_dmod.DBTe.connect();
        m_dmod.ExecSQLTe(QStringLiteral("insert into log(ts,subtest,step,event,distance) values "
                                        "(strftime('%Y-%m-%d %H:%M:%f','now'),?,?,?,?)"),
                         {subtest, step, event, distance});
    } catch (...) {
        // An event that cannot be written is lost; the run goes on.
    }
    // Runs even when connecting or inserting failed; a failing disconnect is ignored as well.
    try {
        m_dmod.DBTe.disconnect();
    } catch (...) {
    }
}
