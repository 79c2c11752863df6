#pragma once

#include <QString>
#include <QStringList>

class TestRun;

// The names a sound item value is played as, in order (a range gives every name of it); an empty value
// plays nothing, so it cannot match the empty action lists of a step.
QStringList PlayedNames(const QString &value, const QString &ver);

// Plays one name with the actions bound to its start and end: ItemStarted, PlayItem, ItemFinished.
void PlayItemWithActions(TestRun &run, const QString &name, int maxFrames, bool enableClicks);
