/*
 * Fills the run context's three balloon thresholds, from the program settings or from fixed values
 * when those cannot be read.
 */
#include "BalloonThresholds.h"

#include "foundation/RunContext.h"
#include "platform/IniFile.h"

namespace BalloonThresholds {

void read(const IniFile &programSettings)
{
    const QString section = QStringLiteral("ballons");
    RunContext &c = ctx();
    c.balloonMin = programSettings.readInteger(section, QStringLiteral("minimum"), 4);
    c.balloonMax = programSettings.readInteger(section, QStringLiteral("maximum"), 7);
    c.balloonSerie = programSettings.readInteger(section, QStringLiteral("serie"), 3);
}

void useFallback()
{
    RunContext &c = ctx();
    // Minimum and maximum are equal here, unlike the read defaults of 4 and 7.
    c.balloonMin = 4;
    c.balloonMax = 4;
    c.balloonSerie = 3;
}

} // namespace BalloonThresholds
