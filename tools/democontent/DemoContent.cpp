/*
 * Builds the demo program folder from several generators: the settings file, the data folder, test
 * and intro definitions, drawn pictures and figures, speech clips and spoken sounds, then packs
 * the two plain folders into encrypted archives. build() writes everything into a private staging
 * folder beside the target and renames it into place only at the end. The order of steps matters:
 * DemoIntro appends to the tests.ini that DemoTests writes, and packing reads folders only once
 * all their files exist.
 */
#include "DemoContent.h"

#include "ArchivePacker.h"
#include "ContentFiles.h"
#include "DemoData.h"
#include "DemoFigures.h"
#include "DemoIntro.h"
#include "DemoPictures.h"
#include "DemoSpeech.h"
#include "DemoTests.h"
#include "JpegWriter.h"
#include "platform/AppException.h"
#include "swf/DemoClip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// completeBaseName drops only the last extension, so "configdemob.lib" gives "configdemob", the
// name of the plain folder.
QString withoutExtension(const char *archive)
{
    return QFileInfo(QString::fromLatin1(archive)).completeBaseName();
}

// zunderfeld.ini: the options with their usual values, the balloon thresholds and the installed
// program file and archives. The data folder is left to its default, the folder "data" beside the program.
void writeProgramSettings(const QString &root)
{
    ContentFiles::writeIni(root + QStringLiteral("zunderfeld.ini"),
                           {
                               QStringLiteral("[config]"),
                               QStringLiteral("countercolor=e0e0e0"),
                               QStringLiteral("countersize=50"),
                               QStringLiteral("warnpanelheight=20"),
                               QStringLiteral("warnpanelcolor=80FFFF"),
                               QStringLiteral("waitaftertest=0"),
                               QStringLiteral("globvol=50"),
                               QStringLiteral("showintro=1"),
                               QStringLiteral("showouttro=1"),
                               QStringLiteral("framerate=1"),
                               QStringLiteral("test1=1"),
                               QStringLiteral("test2=1"),
                               QString(),
                               QStringLiteral("[ballons]"),
                               QStringLiteral("minimum=4"),
                               QStringLiteral("maximum=7"),
                               QStringLiteral("serie=3"),
                               QString(),
                               QStringLiteral("[spawn]"),
                               QStringLiteral("runexe=%1").arg(QLatin1String(DemoContent::kProgramFile)),
                               QStringLiteral("config=%1").arg(QLatin1String(DemoContent::kConfigFile)),
                               QStringLiteral("media=%1").arg(QLatin1String(DemoContent::kMediaFile)),
                           });
}

// Each picture name gives img/<name>.jpg; names that also have an alternative drawing get a second
// file, img/<name>a.jpg.
void writePictures(const QString &mediaDir)
{
    for (const QString &name : DemoPictures::names())
        ContentFiles::write(mediaDir + QStringLiteral("img/%1.jpg").arg(name), encodeJpeg(DemoPictures::draw(name)));
    for (const QString &name : DemoPictures::namesWithAlternative())
        ContentFiles::write(mediaDir + QStringLiteral("img/%1a.jpg").arg(name),
                            encodeJpeg(DemoPictures::drawAlternative(name)));
}

// The speaking figures' frames with their descriptions and the click of the click demonstration.
void writeFigures(const QString &mediaDir)
{
    for (const DemoFigures::Frame &frame : DemoFigures::frames()) {
        ContentFiles::write(mediaDir + frame.entry + QStringLiteral(".jpg"), encodeJpeg(frame.picture));
        // A frame with an empty description gets no .cfg beside its picture.
        if (!frame.description.isEmpty())
            ContentFiles::write(mediaDir + frame.entry + QStringLiteral(".cfg"), frame.description);
    }
    ContentFiles::write(mediaDir + QStringLiteral("snd3de/click.ogg"), DemoFigures::clickSound());
}

// A clip with moving shapes that says its text.
void writeClip(const DemoSpeech::Utterance &clip, int wordsPerMinute)
{
    DemoClipSpec spec;
    try {
        // speakWaves is given one text and returns one wave per text, so first() is this clip's
        // speech; readWav turns it into PCM samples and their rate for the clip.
        const WavSound speech = readWav(DemoSpeech::speakWaves({clip.text}, wordsPerMinute).first());
        spec.pcm = speech.pcm;
        spec.pcmRate = speech.rate;
    } catch (const std::runtime_error &e) {
        // A std::runtime_error from speaking or reading the wave becomes a FileError naming the
        // text, so the caller sees one kind of failure.
        throw FileError(QStringLiteral("Die Sprachausgabe für \"%1\" ergibt keine brauchbaren WAVE-Daten (%2).")
                            .arg(clip.text, QString::fromLocal8Bit(e.what())));
    }
    ContentFiles::write(clip.file, makeDemoClip(spec));
}

} // namespace

namespace DemoContent {

void build(const QString &folder, const QByteArray &password, int wordsPerMinute)
{
    // Resolved to an absolute, cleaned path so that the existence check, the staging folder beside
    // it and the final rename all refer to the same place.
    const QFileInfo target(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    if (target.exists())
        throw FileError(QStringLiteral("\"%1\" ist bereits vorhanden; es wird nicht überschrieben.").arg(folder));
    const auto nextToTarget = [&folder](const QString &why) {
        return FileError(QStringLiteral("Neben \"%1\" kann kein Ordner angelegt werden: %2").arg(folder, why));
    };
    const QString parent = QFileInfo(QDir::cleanPath(folder)).path();
    // makeFolders returns an empty string on success and otherwise the reason, which is wrapped
    // into the error about the target's neighbourhood.
    if (const QString why = ContentFiles::makeFolders(parent); !why.isEmpty())
        throw nextToTarget(why);
    // Everything is made in a folder made as any other (the umask decides its mode, so other users may read
    // the demo folder), inside a private one beside the target that nobody else can reach meanwhile, and
    // moved into place at the end, so an interrupted run leaves no half-built demo folder behind.
    const QString stagingPattern = QStringLiteral("/.demo-XXXXXX");
    // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700, so the buffer
    // must stay writable and must hold the pattern at its end.
    QByteArray staging = QFile::encodeName(target.absolutePath() + stagingPattern);
    if (!::mkdtemp(staging.data())) {
        const int error = errno;
        throw nextToTarget(ContentFiles::whyNoFolder(parent + stagingPattern, error));
    }
    // The guard runs on every exit, on error and after success alike; after the rename the staging
    // folder holds nothing of the demo, so only the empty wrapper is removed.
    auto removeStaging = qScopeGuard([&staging] { QDir(QFile::decodeName(staging)).removeRecursively(); });
    const QString built = QFile::decodeName(staging) + QStringLiteral("/demo");
    // Mode 0777 is reduced by the umask, as the staging comment says; only this inner folder is
    // moved into place.
    if (::mkdir(QFile::encodeName(built).constData(), 0777) != 0) {
        const int error = errno;
        throw nextToTarget(ContentFiles::whyNoFolder(built, error));
    }
    const QString root = built + QLatin1Char('/');
    const QString configDir = root + withoutExtension(kConfigArchive) + QLatin1Char('/');
    const QString mediaDir = root + withoutExtension(kMediaArchive) + QLatin1Char('/');

    writeProgramSettings(root);
    QDir().mkpath(root + QStringLiteral("data"));
    DemoData::writeDataFolder(root + QStringLiteral("data/"));
    // DemoTests must write tests.ini first: DemoIntro reads that file and appends its own test to
    // it.
    DemoTests::writeDefinitions(configDir);
    DemoIntro::writeDefinitions(configDir);
    writePictures(mediaDir);
    writeFigures(mediaDir);
    writeClip(DemoTests::clipSpeech(mediaDir), wordsPerMinute);
    writeClip(DemoTests::openingClipSpeech(mediaDir), wordsPerMinute);
    DemoIntro::writeMedia(mediaDir);
    // All utterances are spoken in one call after the media folders are laid out, since they are
    // written into those folders.
    DemoSpeech::speak(DemoTests::sampleSounds(configDir) + DemoTests::spokenSounds(mediaDir) +
                          DemoIntro::spokenSounds(mediaDir),
                      wordsPerMinute);
    // Packing comes last, once every file of a folder is written; the plain folders stay in the
    // result beside the archives.
    ArchivePacker::packFolder(configDir, root + QLatin1String(kConfigFile), password);
    ArchivePacker::packFolder(mediaDir, root + QLatin1String(kMediaFile), password);
    // Relative links, so the folder can be moved.
    for (const auto &[link, file] : {std::pair{kConfigArchive, kConfigFile}, std::pair{kMediaArchive, kMediaFile}}) {
        // The link target is a bare file name, resolved relative to the link's own folder, e.g.
        // configdemob.lib pointing at config000000.lib beside it.
        if (!QFile::link(QLatin1String(file), root + QLatin1String(link)))
            throw FileError(QStringLiteral("Der Verweis \"%1\" auf \"%2\" kann nicht angelegt werden.")
                                .arg(QLatin1String(link), QLatin1String(file)));
    }

    // The staging folder lies beside the target, so this rename stays on one file system; the
    // target was checked to be absent at the start.
    if (!QDir().rename(built, target.absoluteFilePath()))
        throw FileError(QStringLiteral("Der Demo-Ordner kann nicht nach \"%1\" verschoben werden.").arg(folder));
}

} // namespace DemoContent
