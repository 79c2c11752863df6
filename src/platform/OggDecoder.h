#pragma once

#include <QByteArray>
#include <vector>

// A whole OGG Vorbis sound decoded into memory, ready for the mixer: interleaved stereo float samples
// at the mixer's rate.
struct DecodedSound
{
    std::vector<float> samples; // left, right, left, right, ...
    int lengthMs = 0;           // length of the source, not of the resampled data

    qint64 frames() const { return qint64(samples.size() / 2); }
};

// Decodes the data and converts it to stereo at outputRate. Broken or empty data gives an empty sound;
// a stream that breaks off later keeps what was decoded before the fault. Never throws for bad data.
DecodedSound decodeOgg(const QByteArray &ogg, int outputRate);
