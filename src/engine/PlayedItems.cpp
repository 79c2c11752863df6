/*
 * Expands a sound item value into the names it plays, and plays one name between the run's start
 * and finish item actions.
 */
#include "PlayedItems.h"

#include "SoundItems.h"
#include "TestRun.h"

QStringList PlayedNames(const QString &value, const QString &ver)
{
    if (value.isEmpty())
        return {};
    return ExpandSoundItem(value, ver);
}

void PlayItemWithActions(TestRun &run, const QString &name, int maxFrames, bool enableClicks)
{
    run.itemActions().ItemStarted(name);
    run.playback().PlayItem(name, maxFrames, enableClicks);
    run.itemActions().ItemFinished(name);
}
