#pragma once

#include <QString>

#include <functional>
#include <memory>

class AudioPlayer;
class Clock;
class ContentSource;
class KeyboardLock;
class Pointer;
class Tdmod;

// The outside services a test window runs on, handed in by whoever creates it. The window supplies the
// real clock, pointer, keyboard lock, player and message box for every one left empty; tests hand in
// fakes.
struct EngineServices
{
    Tdmod *dmod = nullptr;
    ContentSource *config = nullptr; // test definitions
    ContentSource *media = nullptr;  // pictures, sounds, clips, animations
    Clock *clock = nullptr;
    Pointer *pointer = nullptr;
    KeyboardLock *keyboardLock = nullptr;
    // Creates the window's audio player.
    std::function<std::unique_ptr<AudioPlayer>()> makePlayer;
    // Shows an error box to the operator (after the run, with the keyboard free).
    std::function<void(const QString &)> showError;
};
