#pragma once

#include "platform/SwfWriter.h"

#include <QByteArray>
#include <QString>

// A short clip with moving shapes and, optionally, speech: the demo content's clips and test fixtures.
struct DemoClipSpec
{
    int version = 8;
    int widthPx = 400;
    int heightPx = 300;
    double frameRate = 12.0;
    int frames = 24; // at least this many; more when the speech is longer
    quint32 background = 0xFFFFFF;
    quint32 shapeColor = 0xD02020;
    quint32 secondColor = 0x2040C0;
    // 16-bit PCM speech, mono, at one of the rates 5512, 11025, 22050 or 44100 Hz; may be empty.
    QByteArray pcm;
    int pcmRate = 22050;
    SwfWriter::Compression compression = SwfWriter::Plain;
};

QByteArray makeDemoClip(const DemoClipSpec &spec);

// 16-bit PCM of a WAV file, mixed down to mono. Throws std::runtime_error with the reason.
struct WavSound
{
    QByteArray pcm;
    int rate = 0;
};
WavSound readWav(const QByteArray &file);
