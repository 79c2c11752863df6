#pragma once

#include "DemoSpeech.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The introduction, the balloon game and the closing part of the demo content: a second test that
// starts with the mouse training, plays the balloon game, asks the vocabulary part and says goodbye,
// with the chest and balloons, the practice pictures, the opening and closing animations and the
// presenter's spoken items these parts play.
namespace DemoIntro {

struct Entry
{
    QString name; // media entry with '/' ("p01/p0.jpg")
    QByteArray bytes;
};

// Appends the section of the second test to tests.ini of the configuration folder.
void writeDefinitions(const QString &configDir);
// The pictures, animation frames and made sounds (not the speech) of the media content.
QList<Entry> mediaEntries();
void writeMedia(const QString &mediaDir);
// The presenter's spoken items, in the media folder.
QList<DemoSpeech::Utterance> spokenSounds(const QString &mediaDir);

} // namespace DemoIntro
