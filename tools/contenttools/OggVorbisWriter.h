#pragma once

#include <QByteArray>

#include <vector>

// Encodes 16-bit PCM (interleaved when there are several channels) as Ogg Vorbis with libvorbisenc at
// the given quality (-0.1 .. 1.0). The stream's serial number is given, so the same samples always
// give the same bytes. Throws FileError.
QByteArray encodeOggVorbis(const std::vector<qint16> &samples, int channels, int sampleRate, int serial,
                           float quality = 0.4f);
