#pragma once

#include "TestDefinition.h"
#include "platform/AppException.h"
#include "platform/IniFile.h"

class ContentSource;
class EventLog;
class RunDatabase;
struct StepDefinition;

// A test that cannot run; raised before the keyboard is locked and before anything is stored.
ZF_DECLARE_EXCEPTION(TestRefused)

// What a run reads once at its start.
struct RunSettings
{
    IniFile tests;
    TestDefinition test;
    qint64 studentId = 0;
    int slot = 0;
    QString langCode;
    // Events with a higher row id were written by this run.
    qint64 logAnchor = 0;
};

// Reads tests.ini and checks the run context (child, test, slot), the test's language and parts and
// every part file, each step of them included (a demonstration or an extra picture must name a picture
// its step shows). Raises TestRefused with a German message naming the fault. A part file without steps
// is accepted with a logged warning (the run passes over it). The administration calls it before it
// writes anything for the run, so that a refused test leaves the slot as it was.
RunSettings CheckRunContent(const ContentSource &config);
// CheckRunContent, then the result database.
RunSettings PrepareRun(const ContentSource &config, EventLog &log, RunDatabase &database);

// The number of pictures the row of the step must have for the demonstrations and extra pictures that
// the step names (0, 1 or 2).
int PicturesNeededByStep(const StepDefinition &step);
