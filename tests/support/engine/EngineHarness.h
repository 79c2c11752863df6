#pragma once

#include "EngineFakes.h"
#include "FakeAudioPlayer.h"
#include "TestSupport.h"
#include "VirtualClock.h"
#include "foundation/Messages.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TestRun;
class TtestEngine3;

// What a scripted operator or child does, and when: at a named wait of the run (TestRun::AnswerWait,
// EndOfTestWait, CompletionPanelWait, ...) in a given part and step. Steps act in order, one at a time.
class ScriptedOperator
{
public:
    ScriptedOperator &at(const char *wait, int part, int step, std::function<void()> action, const QString &label);
    // The child clicks picture k (1-based) of the row while the step waits for its answer, as soon as
    // a click can reach the picture: clicks are allowed and the pointer shows.
    ScriptedOperator &click(int part, int step, int picture);
    // The operator presses a key while the step waits for its answer.
    ScriptedOperator &key(int part, int step, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The operator presses a key at the end of a navigation-mode test (curPart is the empty part).
    ScriptedOperator &keyAtEnd(int emptyPart, int qtKey);

    void bind(TtestEngine3 *window) { m_window = window; }
    // The clock's pump hook: runs the next step when the run has reached its place.
    bool act(TestRun &run);
    QStringList remaining() const;

    void pressKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void clickPicture(int picture);

private:
    struct Step
    {
        QString wait;
        int part;
        int step;
        std::function<void()> action;
        QString label;
        std::function<bool()> ready; // none: acts at once
    };
    QList<Step> m_steps;
    TtestEngine3 *m_window = nullptr;
};

// One child with a result database, a test definition held in memory and a test window on the virtual
// clock with fake player (its time follows the clock), pointer and keyboard lock, set up as the
// administration hands a run over.
class EngineHarness
{
public:
    EngineHarness();
    ~EngineHarness();

    // tests.ini (also the slot names of the run context) and part files.
    void setTests(const QString &text);
    void setPart(const QString &name, const QString &text);
    // Runs on other content than the harness's memory content (before window()); the slot names come
    // from its tests.ini.
    void useContent(const ContentSource &config, const ContentSource &media);
    // The run context for a fresh start or the continuation of a stored run, slot status "0".
    void prepareFresh(int test, int slot);
    void prepareResume(int test, int slot, int part, int step);

    TtestEngine3 &window();
    TestRun &run();
    // Runs the test; false (with a failure recorded) when the run stalled or the script did not finish.
    bool runTest(bool navigationMode = false, bool waitForCtrlZ = false, bool showCounter = false);

    struct Row
    {
        int slot, part, step, answer, correct;
        bool operator==(const Row &) const = default;
    };
    struct Event
    {
        int part, step, event, distance;
        bool operator==(const Event &) const = default;
    };
    QList<Row> results();
    // Events in the order written, with row ids above since (0 = all).
    QList<Event> events(qint64 since = 0);
    QStringList timestamps();
    QString slotStatus(int slot);
    qint64 maxLogRowId();
    void storeResult(int slot, int part, int step, int answer, int correct);
    void storeEvent(int part, int step, int event);

    DataFixture data;
    ScratchDir temp;
    VirtualClock clock;
    FakePointer pointer;
    FakeKeyboardLock keyboardLock;
    MemoryContentSource config;
    MemoryContentSource media;
    FakeAudioPlayer *player = nullptr; // owned by the window
    // The message boxes of the run: every error box is recorded; onShow looks at the moment it shows.
    struct Messages final : MessageSink
    {
        bool show(MessageKind kind, const QString &text) override;
        QStringList errors;
        std::function<void()> onShow;
    } messages;
    ScriptedOperator script;
    QString studentId;

private:
    MessageSink *m_previousSink = nullptr;
    const ContentSource *m_config = &config;
    const ContentSource *m_media = &media;
    std::unique_ptr<TtestEngine3> m_window;
};

// Readable rows in failure messages.
void PrintTo(const EngineHarness::Row &row, std::ostream *os);
void PrintTo(const EngineHarness::Event &event, std::ostream *os);
