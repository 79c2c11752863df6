#pragma once

#include <QtGlobal>
#include <memory>

// The speakers' master volume of the system, 0..65535.
class MasterMixer
{
public:
    virtual ~MasterMixer() = default;
    // Sets every channel and reads the volume back. Returns 0, or the first failing call's error code;
    // readBack is written only on success.
    virtual int setVolume(quint16 value, quint16 *readBack) = 0;
};

// ALSA's simple mixer element "Master" of the default device, scaled to the element's range; where there
// is none, a mixer that only keeps the value.
std::unique_ptr<MasterMixer> createMasterMixer();
// ALSA's library prints its diagnostics (a missing sound card, an unknown PCM) on the console; the
// program handles those cases itself (the null mixer, the null audio output), so they are dropped.
void SilenceAlsaDiagnostics();

// Scaling between 0..65535 and an element's range, rounded to the nearest step.
long scaleToRange(quint16 value, long min, long max);
quint16 scaleFromRange(long raw, long min, long max);
