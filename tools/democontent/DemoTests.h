#pragma once

#include "DemoSpeech.h"

#include <QString>

// The test definitions of the demo content: one short test in slot 1 of two slots, with its part files
// and the spoken sounds and pictures they name.
namespace DemoTests {

// Writes tests.ini, the part files, the terms-of-use text and the report template into the
// configuration folder.
void writeDefinitions(const QString &configDir);
// The sample sounds of the configuration folder.
QList<DemoSpeech::Utterance> sampleSounds(const QString &configDir);
// The spoken sounds the part files name, in the media folder.
QList<DemoSpeech::Utterance> spokenSounds(const QString &mediaDir);
// The clip the part files name (its file in the media folder) and what it says.
DemoSpeech::Utterance clipSpeech(const QString &mediaDir);
// The opening clip of the introduction part and what it says.
DemoSpeech::Utterance openingClipSpeech(const QString &mediaDir);

} // namespace DemoTests
