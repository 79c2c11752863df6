#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class AudioPlayer;
class MasterMixer;

// Where sample sounds come from and what plays them. The defaults make the real player and read the
// configuration archive (ctx().configFS; nothing while it is not open); tests put in their own.
struct SampleSoundServices
{
    std::function<std::unique_ptr<AudioPlayer>()> makePlayer;
    // The bytes of an archive entry; empty when it is missing.
    std::function<QByteArray(const QString &entry)> readEntry;
};
SampleSoundServices &sampleSoundServices();

// Plays the sample "test" + name + ".ogg" at the run context's soundVolume and returns when it has
// ended, dispatching messages meanwhile. Called again while a sample plays (from a message dispatched
// by that wait), it restarts the sample, or with stopOnly only stops it, and returns at once.
// Errors of the player reach the caller after the player was freed.
void PlaySample(const QString &name, bool stopOnly);

// Sets the speakers' master volume (0..65535) and reads it back. Returns 0 or the first failing code;
// readBack is written only on success.
int SetMasterVolume(quint16 value, quint16 *readBack);
// The mixer SetMasterVolume uses (tests put their own in); null restores the system's.
void setMasterMixer(std::unique_ptr<MasterMixer> mixer);
