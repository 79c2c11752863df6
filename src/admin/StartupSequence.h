#pragma once

#include "foundation/InstalledFiles.h"

#include <QString>
#include <QStringList>
#include <memory>

class Tdmod;
class TozmZipFileSys;

// The steps of the program start that need no window: run-context defaults, folders, the program
// settings file, the content archives, the write tests, the main database and the slot names. The main
// window runs them in their order, interleaved with its own steps.
class StartupSequence
{
public:
    explicit StartupSequence(Tdmod &dmod);
    ~StartupSequence();

    // Run flags, display scale, program folder, the run's private temp folder, developer mode, the main
    // database's randomised busy time-out and the cleared child, language and lock.
    void prepare(const QString &progDir, int dpiScale);
    // [config] of zunderfeld.ini into the run context.
    void readProgramConfig();
    // The media and configuration archives of the program folder (their plain folders in developer
    // mode) into the run context; raises when one cannot be opened.
    void openArchives();
    // Every test variant offered without a birth-date limit until the options are loaded.
    void resetTestVariants();
    // The messages of the temp-folder and data-folder write tests that failed (empty: both passed).
    QStringList writeTests() const;
    // Connects data.db of the data folder and finishes or undoes what a killed restore left; raises when
    // the database is missing or cannot be opened.
    void openMainDatabase();
    // [general] slot1..slot5 of the configuration archive's tests.ini.
    void readSlotNames();

    TozmZipFileSys *mediaFS() const { return m_mediaFS.get(); }
    TozmZipFileSys *configFS() const { return m_configFS.get(); }

    // True when a file with a private, unique name can be created, written and closed in the folder.
    static bool folderWritable(const QString &folder);
    // Developer mode: the plain content folders stand beside the program and neither archive does.
    static bool detectDevMode(const QString &progDir);

private:
    Tdmod &m_dmod;
    std::unique_ptr<TozmZipFileSys> m_mediaFS;
    std::unique_ptr<TozmZipFileSys> m_configFS;
};

// The names of the two content archives in the program folder.
inline const QString kMediaArchive = InstalledFiles::mediaArchive();
inline const QString kConfigArchive = InstalledFiles::configArchive();
