#pragma once

#include "engine/ContentSource.h"
#include "engine/EngineParts.h"
#include "engine/EngineState.h"
#include "engine/KeyboardLock.h"
#include "engine/Pointer.h"
#include "platform/SqliteConnection.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>

class TestRun;

class FakePointer final : public Pointer
{
public:
    QPoint pos() const override { return m_pos; }
    void setPos(const QPoint &global) override
    {
        m_pos = global;
        m_moves << global;
    }
    void hide() override { m_hidden = true; }
    void show() override { m_hidden = false; }
    bool isHidden() const override { return m_hidden; }
    QList<QPoint> moves() const { return m_moves; }

private:
    QPoint m_pos;
    bool m_hidden = false;
    QList<QPoint> m_moves;
};

class FakeKeyboardLock final : public KeyboardLock
{
public:
    void engage() override
    {
        m_engaged = true;
        ++m_engages;
    }
    void release() override { m_engaged = false; }
    bool isEngaged() const override { return m_engaged; }
    int engageCount() const { return m_engages; }

private:
    bool m_engaged = false;
    int m_engages = 0;
};

// Content held in memory, names compared as the archives compare them (backslash or slash, any ASCII
// case). A missing entry reads as empty, like an archive, or raises, like a folder.
class MemoryContentSource final : public ContentSource
{
public:
    void add(const QString &name, const QByteArray &bytes);
    void addText(const QString &name, const QString &text);
    void setMissingRaises(bool raises) { m_missingRaises = raises; }
    // Reading this entry raises FileError (a damaged entry).
    void failOn(const QString &name) { m_failing.insert(key(name)); }
    void clearFailures() { m_failing.clear(); }
    QStringList reads() const { return m_reads; }

    QByteArray GetStream(const QString &name) const override;
    std::optional<QByteArray> ReadIfPresent(const QString &name) const override;
    // In the order the entries were added; a name added twice keeps its first place.
    QStringList ListFiles(const QString &folder, const QString &ext) const override;

private:
    static QString key(const QString &name);

    QHash<QString, QByteArray> m_entries;
    QStringList m_names; // as added
    QSet<QString> m_failing;
    bool m_missingRaises = false;
    mutable QStringList m_reads;
};

// Special parts that only record their calls ("INTRO2", "INTRO3 1", "BALLONGAME", "OUTTRO2", "OUTTRO3");
// optionally a navigation key is pressed once while the named part runs.
class SpecialPartsSpy final : public SpecialParts
{
public:
    explicit SpecialPartsSpy(TestRun &run, QString keyDuring = QString(), NavKey key = NavKey::None)
        : m_run(run), m_keyDuring(std::move(keyDuring)), m_key(key)
    {
    }
    bool RunIntro2() override { return record(QStringLiteral("INTRO2")); }
    bool RunIntro3(int phase) override { return record(QStringLiteral("INTRO3 %1").arg(phase)); }
    void RunBalloonGame() override { record(QStringLiteral("BALLONGAME")); }
    bool RunOuttro2() override { return record(QStringLiteral("OUTTRO2")); }
    void RunOuttro3() override { record(QStringLiteral("OUTTRO3")); }

    QStringList calls;

private:
    bool record(const QString &call);

    TestRun &m_run;
    QString m_keyDuring;
    NavKey m_key;
};

// Records in one journal, in order, what the engine plays: "play x" for an item, "start x" and "end x" for
// the actions bound to its start and end, "presenter x <folder> <width> <first> <last>" for the
// presenter, "teacher x" for the teacher and "clip <entry>" for a clip played by its entry, each with the
// virtual time at which it began. A played item lasts itemLengthMs of virtual
// time (a wait that ends early on abort, a cut-short step or a navigation key) and keeps the repeat timer off
// meanwhile; the presenter speaks at once and keeps its call for the repeat, as the real ones do.
class PlaybackJournal
{
public:
    // Plugs the recording playback, item actions and presenter into the run.
    void install(TestRun &run);

    QStringList entries;
    QList<qint64> times;
    int itemLengthMs = 1000;
    // Runs when an entry has been recorded (an item starts playing, the presenter speaks, ...).
    std::function<void(const QString &entry)> onEntry;

    void record(TestRun &run, const QString &entry);
};

// Holds a database file locked, as another station in the middle of a write does, until release().
class DatabaseFileLock
{
public:
    explicit DatabaseFileLock(const QString &path);
    ~DatabaseFileLock() { release(); }
    DatabaseFileLock(const DatabaseFileLock &) = delete;
    DatabaseFileLock &operator=(const DatabaseFileLock &) = delete;
    void release();

private:
    SqliteConnection m_holder;
};
