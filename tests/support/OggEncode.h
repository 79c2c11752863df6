#pragma once

#include <QByteArray>
#include <functional>

// Encodes a sound into OGG Vorbis for test fixtures: sample(frame, channel) gives values in -1..1.
QByteArray encodeOgg(int rate, int channels, int frames, const std::function<float(int, int)> &sample);
// A sine tone of the given amplitude (0..1) and length.
QByteArray encodeTone(int ms, double amplitude, int rate = 44100, int channels = 2, double hz = 440.0);
