#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

// The navigation keys of navigation mode, stored as their 16-bit key codes.
enum class NavKey : quint16
{
    None = 0,
    Left = 37,
    Up = 38,
    Right = 39,
    Down = 40
};

// The state that the parts of the engine share during one run: the window's flags and fields that
// several routines read and write. Handlers of keys, clicks and timers run nested inside the waits and
// act only through these fields, which the waits test after every dispatched message.
struct EngineState
{
    // Answering clicks are blocked.
    bool ClickLock = false;
    // The system pointer is hidden.
    bool MouseHidden = false;
    // A click demonstration runs.
    bool DemoRunning = false;
    // The balloon of the balloon game was hit.
    bool BalloonPopped = false;

    // Set by the caller before the run.
    bool showIntro = true;
    bool showOuttro = true;
    int frameRate = 1;

    // Arguments of RunTest.
    bool navigationMode = false;
    bool waitForCtrlZ = false;

    // The run was aborted: every loop of the engine ends.
    bool abort = false;
    NavKey pendingNavKey = NavKey::None;
    // 0 = none yet; k > 0 = picture k of the row was clicked (1-based); -1 = closed without answer.
    int answer = 0;
    // Step distance of the Right key in the current step.
    int navigationJump = 1;

    // Where the cursor is parked next: above (true) or below the row of pictures.
    bool cursorParkTop = true;
    // The parked cursor goes to the horizontal centre of the stage (set for the whole run).
    bool centreParkedCursor = false;
    // Blocking clicks does not hide the mouse.
    bool keepMouseVisible = false;
    // The repeat timer fired; the repeat is carried out at the next poll.
    bool repeatDue = false;
    // Keys are ignored while an animation loads.
    bool loadingAnimation = false;
    bool keyHandlerBusy = false;
    bool reviewMode = false;
    bool reviewRunning = false;
    bool intro3Running = false;
    bool pauseItemRunning = false;
    bool figurePlaced = false;

    bool prevPartIsIntro3 = false;
    bool nextPartIsOuttro3 = false;
    // score<k>cascadeintroerrors = 1 for the current part.
    bool cascadeRule = false;
    // Wrong answers per scored item 1..10 of the current part (index 0 unused).
    std::array<int, 11> errorCounters{};

    int repeatCounter = 0;
    int stepRepeatLimit = 0;
    QString stepRepeatItem;

    // The last item was the presenter's; its call is kept for the question repeat.
    bool presenterSpokeLast = false;
    QString presenterFolder;
    int presenterWidth = 0;
    int presenterFirstFrame = 0;
    int presenterLastFrame = 0;

    // A click on the window background (balloon game).
    bool missClick = false;
    int missDistance = 0;
};
