#pragma once

#include "TestDefinition.h"
#include "platform/AppException.h"
#include "platform/IniFile.h"

class ContentSource;
class EventLog;
class RunDatabase;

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

// Reads tests.ini and checks the run context (child, test, slot), the test's language and parts, every
// part file and the result database. Raises TestRefused with a German message naming the fault. A
// part file without steps is accepted with a logged warning (the run passes over it).
RunSettings PrepareRun(const ContentSource &config, EventLog &log, RunDatabase &database);
