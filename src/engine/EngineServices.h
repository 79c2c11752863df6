#pragma once

#include <functional>
#include <memory>

class AudioPlayer;
class Clock;
class ContentSource;
class KeyboardLock;
class Pointer;
class QWidget;
class TShockwaveFlashEx;
class Tdmod;

// The outside services a test window runs on, handed in by whoever creates it. The window supplies the
// real clock, pointer, keyboard lock and player for every one left empty; tests hand in fakes. Message
// boxes go through ShowError and its sink (foundation/Messages.h).
struct EngineServices
{
    Tdmod *dmod = nullptr;
    const ContentSource *config = nullptr; // test definitions
    const ContentSource *media = nullptr;  // pictures, sounds, clips, animations
    Clock *clock = nullptr;
    Pointer *pointer = nullptr;
    KeyboardLock *keyboardLock = nullptr;
    // Creates the window's audio player.
    std::function<std::unique_ptr<AudioPlayer>()> makePlayer;
    // Creates a clip control as a child of the clip panel (see platform/ui/TShockwaveFlashEx.h); the
    // window's default plays clips unseen, timed on the engine's clock.
    std::function<TShockwaveFlashEx *(QWidget *)> makeClipPlayer;
    // Shows the pause dialog modally and returns its result (1 continue, 2 abort); the window's default
    // is its dialog.
    std::function<int()> showPauseDialog;
};
