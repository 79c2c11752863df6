#pragma once

#include "EngineParts.h"

class ClipStage;
class TestRun;

// Plays the items of a run: spoken sounds through the window's audio player and clips through a clip
// control in the clip panel, from a temporary file in the run's own temp folder. Every wait dispatches
// messages and ends on the abort flag and a pending navigation key.
class Playback final : public ItemPlayback
{
public:
    // Names of the waits (TestRun::currentWait) while a sound or a clip plays.
    static constexpr const char *SoundWait = "sound item";
    static constexpr const char *ClipWait = "clip";

    Playback(TestRun &run, ClipStage &clips);

    // The repeat timer is held while the item plays and afterwards runs on as before (after a clip it
    // stays off and the step's repeat item is cleared). With enableClicks the click timer releases the
    // answering clicks 250 ms before the sound ends, at once for a sound of 250 ms or less or one that
    // does not play.
    void PlayItem(const QString &item, int maxFrames, bool enableClicks) override;
    // The clip panel spans the stage designHeight design pixels high, 10 px above the bottom edge. The
    // clip runs until frame count - 1 (or maxFrames - 1 when maxFrames is smaller) is reached, and ends
    // early when it stops by itself, when the run is aborted or a navigation key is pending.
    bool PlayFlash(const QString &entry, int designHeight, int maxFrames, const QString &alignment) override;
    void HideClipPanel() override;
    bool StopClip() override;
    void ResumeClip() override;
    // Replays the intro items of the current step with the same expansion of ranges as the step
    // presentation: by the teacher (the run's presenter figure) when the step says lehrerin = 1,
    // otherwise as plain items, the last one releasing the clicks early.
    void btnPlaySoundClick() override;

private:
    void playSound(const QString &item, bool enableClicks);
    bool cutShort() const;

    TestRun &m_run;
    ClipStage &m_clips;
};
