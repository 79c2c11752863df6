#pragma once

#include <QString>

#include <array>

class Tdmod;
class TLocSettings;
class AudioPlayer;
class TozmZipFileSys;

// A point in time as the stored data and the settings file count it: days since 30 December 1899,
// the time as the fraction of the day.
using TDateTime = double;

// The program-wide variables through which the administration hands the current child, test, slot,
// folders and options to the test engine and the services. One instance for the whole run
// (ctx()); every field starts at zero, empty or false.
struct RunContext
{
    Tdmod *dmod = nullptr;
    TLocSettings *locSettings = nullptr;
    AudioPlayer *samplePlayer = nullptr;
    TozmZipFileSys *mediaFS = nullptr;
    TozmZipFileSys *configFS = nullptr;

    QString progVersion;
    QString progDir;  // with a trailing separator
    QString dataDir;  // with a trailing separator
    QString tempDir;  // this run's private temp folder, with a trailing separator
    QString langCode;
    int dpiScale = 0;
    int soundVolume = 0; // 0..100, both channels
    bool devMode = false;

    int balloonMin = 0;
    int balloonMax = 0;
    int balloonSerie = 0;

    QString curStudentId;
    QString curStudentName;
    QString curTest;
    QString curSlot;
    int curPart = 0;
    int curStep = 0;
    int resumeStep = 0;
    int partItemCount = 0;
    int stepRepeatCount = 0;

    QString counterColor;
    QString counterSize;
    QString warnPanelHeight;
    QString warnPanelColor;
    bool counterVisible = false;
    bool warnPanelEnabled = false;

    std::array<QString, 6> slotNames; // 1..5; empty = slot not used

    bool testRunning = false;
    bool showTreeInRun = false;
    bool sequencePlaying = false;
    bool skipSequence = false;
    bool repeatArmed = false;
    bool stepIsScored = false;

    std::array<bool, 51> testEnabled{};    // 1..50
    std::array<TDateTime, 51> testFrom{};  // 1..50, birth-date window
    std::array<TDateTime, 51> testUntil{}; // 1..50

    QString lockName; // the record lock this station holds; empty = none
    int lockFile = -1; // its open file
};

RunContext &ctx();
// Back to the state at program start (tests use it between cases).
void resetRunContext();
