/*
 * Forwards the parent to TSettings; construction and destruction add nothing else.
 */
#include "TLocSettings.h"

TLocSettings::TLocSettings(QObject *parent) : TSettings(parent) {}

TLocSettings::~TLocSettings() = default;
