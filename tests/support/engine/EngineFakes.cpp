/*
 * Gives the engine's test doubles their behaviour: an in-memory content source with archive-like
 * name matching, a recorder of special-part calls that can inject a navigation key once, and a
 * playback journal. The journal's recording playback, item actions and presenter log each event
 * with the clock's time and then wait or delegate. install() must run on a TestRun before it
 * plays, since only these recorders feed record().
 */
#include "EngineFakes.h"

#include "StandInParts.h"
#include "engine/Clock.h"
#include "engine/TestRun.h"
#include "platform/AppException.h"

QString MemoryContentSource::key(const QString &name)
{
    // "Sounds\A.WAV" and "sounds/a.wav" share one key.
    QString k = name.toLower();
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return k;
}

void MemoryContentSource::add(const QString &name, const QByteArray &bytes)
{
    // A name added again keeps its first spelling and place in m_names; only its bytes are
    // replaced.
    if (!m_entries.contains(key(name)))
        m_names << name;
    m_entries.insert(key(name), bytes);
}

void MemoryContentSource::addText(const QString &name, const QString &text)
{
    add(name, text.toUtf8());
}

QByteArray MemoryContentSource::GetStream(const QString &name) const
{
    // Every read is logged before any check, including reads that raise or find nothing.
    m_reads << name;
    const QString k = key(name);
    // A failing entry raises even when bytes are stored for it.
    if (m_failing.contains(k))
        throw FileError(QStringLiteral("Der Eintrag ") + name + QStringLiteral(" ist beschädigt."));
    const auto it = m_entries.constFind(k);
    if (it != m_entries.cend())
        return *it;
    if (m_missingRaises)
        throw FileError(QStringLiteral("Die Datei ") + name + QStringLiteral(" fehlt."));
    return QByteArray();
}

std::optional<QByteArray> MemoryContentSource::ReadIfPresent(const QString &name) const
{
    // Only a name that is neither stored nor failing gives nullopt. A failing name goes on to
    // GetStream and raises, and either way the read is logged once.
    if (!m_failing.contains(key(name)) && !m_entries.contains(key(name))) {
        m_reads << name;
        return std::nullopt;
    }
    return GetStream(name);
}

QStringList MemoryContentSource::ListFiles(const QString &folder, const QString &ext) const
{
    // The prefix ends in a slash, and a key must be longer than the prefix, so the folder itself
    // is never listed. Entries in subfolders do match: "A/B/c.ini" under folder "a" lists as
    // "B/c.ini".
    const QString prefix = key(folder) + QLatin1Char('/');
    const QString suffix = QLatin1Char('.') + ext.toLower();
    QStringList names;
    for (const QString &name : m_names) {
        const QString k = key(name);
        if (k.size() > prefix.size() && k.startsWith(prefix) && (ext == QLatin1String("*") || k.endsWith(suffix)))
            names << QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).mid(prefix.size());
    }
    return names;
}

bool SpecialPartsSpy::record(const QString &call)
{
    calls << call;
    // The key fires only once, since m_keyDuring is cleared afterwards. The match is by prefix, so
    // "INTRO3" fires at the first "INTRO3 n" call.
    if (!m_keyDuring.isEmpty() && call.startsWith(m_keyDuring)) {
        m_run.state().pendingNavKey = m_key;
        m_keyDuring.clear();
    }
    // Always true, so every part reports that it ran to its end.
    return true;
}

namespace {

class RecordingPlayback final : public ItemPlayback
{
public:
    RecordingPlayback(TestRun &run, PlaybackJournal &journal) : m_run(run), m_journal(journal) {}
    void PlayItem(const QString &item, int, bool) override
    {
        EngineTimer &repeat = m_run.tmrRepeat();
        // The timer's state is remembered so it can be put back after the wait.
        const bool repeatWasOn = repeat.isEnabled();
        // A played item is now the last thing heard, not the presenter.
        m_run.state().presenterSpokeLast = false;
        repeat.setEnabled(false);
        m_journal.record(m_run, QStringLiteral("play ") + item);
        m_run.WaitMs(static_cast<unsigned>(m_journal.itemLengthMs));
        // After an abort the repeat timer stays off.
        if (!m_run.state().abort)
            repeat.setEnabled(repeatWasOn);
    }
    bool PlayFlash(const QString &entry, int, int, const QString &) override
    {
        m_journal.record(m_run, QStringLiteral("clip ") + entry);
        m_run.WaitMs(static_cast<unsigned>(m_journal.itemLengthMs));
        // False when the run was aborted during the clip's wait.
        return !m_run.state().abort;
    }
    void HideClipPanel() override {}
    bool StopClip() override { return false; }
    void ResumeClip() override {}
    void btnPlaySoundClick() override {}

private:
    TestRun &m_run;
    PlaybackJournal &m_journal;
};

class RecordingItemActions final : public ItemActions
{
public:
    RecordingItemActions(TestRun &run, PlaybackJournal &journal) : m_run(run), m_journal(journal) {}
    void ItemStarted(const QString &item) override { m_journal.record(m_run, QStringLiteral("start ") + item); }
    void ItemFinished(const QString &item) override { m_journal.record(m_run, QStringLiteral("end ") + item); }
    void HideDemoItems() override {}

private:
    TestRun &m_run;
    PlaybackJournal &m_journal;
};

// The stand-in presenter, which keeps the call for the repeat, with each call journaled.
class RecordingPresenter final : public PresenterFigure
{
public:
    RecordingPresenter(TestRun &run, PlaybackJournal &journal) : m_run(run), m_journal(journal), m_presenter(run) {}
    bool PlayPresenter(const QString &item, const QString &folder, int designWidth, int firstFrame, int lastFrame,
                       bool loop, int mouse, bool fade, bool withMouth, bool stopAtLast) override
    {
        // While a navigation key is pending, presenter calls are not journaled, but they are still
        // passed on to the silent presenter.
        if (m_run.state().pendingNavKey == NavKey::None)
            m_journal.record(m_run, QStringLiteral("presenter %1 %2 %3 %4 %5")
                                        .arg(item, folder)
                                        .arg(designWidth)
                                        .arg(firstFrame)
                                        .arg(lastFrame));
        return m_presenter.PlayPresenter(item, folder, designWidth, firstFrame, lastFrame, loop, mouse, fade, withMouth,
                                         stopAtLast);
    }
    bool PlayTeacher(const QString &item) override
    {
        m_journal.record(m_run, QStringLiteral("teacher ") + item);
        return m_presenter.PlayTeacher(item);
    }
    void ZoomPresenter(int designWidth) override { m_presenter.ZoomPresenter(designWidth); }
    void HideFigure() override { m_presenter.HideFigure(); }

private:
    TestRun &m_run;
    PlaybackJournal &m_journal;
    SilentPresenter m_presenter;
};

} // namespace

void PlaybackJournal::install(TestRun &run)
{
    // Each recorder keeps references to the run and to this journal, so the journal must outlive
    // the run's use of them.
    run.setItemPlayback(std::make_unique<RecordingPlayback>(run, *this));
    run.setItemActions(std::make_unique<RecordingItemActions>(run, *this));
    run.setPresenter(std::make_unique<RecordingPresenter>(run, *this));
}

void PlaybackJournal::record(TestRun &run, const QString &entry)
{
    entries << entry;
    // times runs parallel to entries: the same index gives an entry and its start time.
    times << run.clock().nowMs();
    // onEntry runs after both lists are updated, so it already sees the new entry.
    if (onEntry)
        onEntry(entry);
}

DatabaseFileLock::DatabaseFileLock(const QString &path)
{
    m_holder.setDatabase(path);
    m_holder.setTransactionType(QStringLiteral("EXCLUSIVE"));
    // The exclusive transaction begins at once and stays open, which keeps the file locked.
    m_holder.beginTransaction();
}

void DatabaseFileLock::release()
{
    // Rolling back means nothing is written to the file.
    if (m_holder.inTransaction())
        m_holder.rollback();
    m_holder.disconnect();
}
