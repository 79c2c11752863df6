#pragma once

#include <QObject>
#include <memory>

class QSettings;

// Base of the per-user settings objects: every property that a subclass declares with Q_PROPERTY is
// stored by SaveSettings and loaded by LoadSettings, without further code.
class TSettings : public QObject
{
    Q_OBJECT

public:
    explicit TSettings(QObject *parent = nullptr);
    ~TSettings() override;
};

// The per-user store in QSettings' native format: the registry key HKEY_CURRENT_USER\SOFTWARE\ruvowelt
// on Windows, ~/.config/ruvowelt/zunderfeld.conf on Linux. Values live in the group SETTINGS, one
// text per property, named like the property.
std::unique_ptr<QSettings> OpenUserSettings();

// Fills every property from the store: integers and flags from decimal text (a non-number gives 0),
// floating point from text in the locale's form (a non-number gives 0), texts as stored; a missing
// value gives 0, false or empty. Never raises.
void LoadSettings(TSettings &settings);
// Writes every property (floating point with the locale's decimal separator, flags as 0 and 1). The
// settings file is readable by its user only. Throws FileError when the store cannot be written.
void SaveSettings(const TSettings &settings);
