#pragma once

#include "TestWindow.h"

#include <QObject>

class IniFile;
class TmainForm;
class Tdmod;
namespace TestOffer {
struct InterruptedRun;
}

// Starting, continuing and reviewing a child's test from the children page: settings, existence check,
// record lock and result database, the offered tests, the slot, the action log, then the test window;
// afterwards cursor, list, databases and lock are put back.
class RunTestAction final : public QObject
{
    Q_OBJECT
public:
    RunTestAction(Tdmod &dmod, TmainForm &form, TestWindowFactory testWindows);
    ~RunTestAction() override;

    void actRunTestExecute();
    // The review of the slot (1..5) of the current child.
    void actReplayExecute(int slot);

private:
    // Playback and balloon settings of zunderfeld.ini into the run context and the window settings.
    TestWindowSettings readStartSettings();
    // False when the administrator declined.
    bool continueRun(const TestOffer::InterruptedRun &run, const IniFile &tests, const QString &id);
    // False when the administrator cancelled or the chosen test cannot start in its slot.
    bool startFresh(const QStringList &offer, const IniFile &tests, const QString &id);
    // The chosen test of the run context can run (its content checked as the test window will); else
    // the German reason is shown and false.
    bool contentRunnable();
    void markSlotStarted(const QString &id, int slot, int test);
    void runWindow(const TestWindowSettings &settings, const QString &id);
    // The cursor back to normal after a run: visible, free, in the centre of the screen.
    void restoreCursor();
    void closeDatabases();
    IniFile testsIni() const;

    Tdmod &m_dmod;
    TmainForm &m_form;
    TestWindowFactory m_testWindows;
};
