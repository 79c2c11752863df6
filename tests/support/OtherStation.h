#pragma once

#include <QProcess>
#include <QString>

// Another station on the same data folder, in its own process (tests/foundation/zf_lock_holder): it
// takes the named record lock at once and holds it until told otherwise. Executables that use it
// depend on zf_lock_holder.
class OtherStation
{
public:
    OtherStation(const QString &dataDir, const QString &lockName);
    ~OtherStation();
    OtherStation(const OtherStation &) = delete;
    OtherStation &operator=(const OtherStation &) = delete;

    // The next line the station printed: "held", "failed" or "released" ("<no reply>" after a start's time).
    QString reply();
    // "release" or "acquire <name>".
    void send(const char *line);
    // Holds the database in an exclusive transaction, as a station in the middle of a write, until
    // send("commit"); true once it is held.
    bool holdDatabase(const QString &database);
    void kill();

private:
    QProcess m_process;
};
