#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Spoken German sounds for the demo content: espeak-ng speaks each text, libvorbisenc encodes it.
namespace DemoSpeech {

struct Utterance
{
    QString file; // OGG file to write
    QString text; // German text
};

// Speaks every text (in parallel) at the rate in words per minute and writes each as an Ogg Vorbis file.
// The serial number of each stream follows from its file name, so the files do not change between
// runs. Throws FileError when espeak-ng is missing or fails.
void speak(const QList<Utterance> &utterances, int wordsPerMinute);
// Speaks every text (in parallel) and returns the WAVE files espeak-ng wrote, in order. Throws FileError
// as speak does.
QList<QByteArray> speakWaves(const QStringList &texts, int wordsPerMinute);

} // namespace DemoSpeech
