#pragma once

class IniFile;

// The balloon game's thresholds of the run context, as a test start reads them from zunderfeld.ini.
namespace BalloonThresholds {

// [ballons] minimum (default 4), maximum (default 7) and serie (default 3).
void read(const IniFile &programSettings);
// When the settings file cannot be read: minimum 4, maximum 4, serie 3.
void useFallback();

} // namespace BalloonThresholds
