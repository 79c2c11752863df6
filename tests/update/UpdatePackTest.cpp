/*
 * Builds an update source with the packing tool, then reads it back the way the program does.
 * Components come from programComponent and mediaComponent, and writeSource writes them out under
 * the passwords from settingsPasswords. The result is checked with ReadUpdateOffer on upd.ini,
 * then InstallUpdatePackage and RegisterComponentVersion, then the program's archive readers.
 * Further tests bound the memory used while packing and expect FileError for oversized input, bad
 * versions and missing paths.
 */
#include "UpdatePack.h"

#include "UpdateFixtures.h"
#include "foundation/Secrets.h"
#include "foundation/TozmZipFileSys.h"
#include "platform/AppException.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/ZipArchive.h"
#include "update/ComponentVersions.h"
#include "update/UpdateOffer.h"
#include "update/UpdatePackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// A source made by the tool is offered, installs and records as the wizard does it, and the installed
// archives read back with the archive password.
TEST(UpdatePack, MakesASourceThatInstallsAndRecords)
{
    // The station's ini names the files of version 000000; the checks below expect the names of
    // version 000001 in the program folder.
    UpdateStation station;
    writeFile(station.progDir() + QStringLiteral("zunderfeld.ini"),
              "[spawn]\r\nrunexe=kelvorn000000.exe\r\nmedia=media000000.lib\r\n");
    // The input holds what the tool is given: a program file, a configuration folder and a media
    // folder.
    ScratchDir input;
    writeFile(input.file(QStringLiteral("zunderfeld")), "new program");
    writeFile(input.file(QStringLiteral("config/tests.ini")), "[general]\r\nslot1=de\r\n");
    writeFile(input.file(QStringLiteral("media/img/logo.jpg")), "logo");
    ScratchDir source;
    // The same passwords go to both component builders and to writeSource, so the archives and
    // packages they make agree.
    const UpdatePack::Passwords passwords = UpdatePack::settingsPasswords();
    UpdatePack::writeSource(
        source.path(),
        {UpdatePack::programComponent(QStringLiteral("000001"), input.file(QStringLiteral("zunderfeld")),
                                      input.file(QStringLiteral("config")), passwords),
         UpdatePack::mediaComponent(QStringLiteral("000002"), input.file(QStringLiteral("media")), passwords)},
        passwords);

    // upd.ini has one row per component, in the order the components were given, so row 0 is the
    // program.
    const QList<UpdateOfferRow> offer = ReadUpdateOffer(IniFile(source.file(QStringLiteral("upd.ini"))));
    ASSERT_EQ(offer.size(), 2);
    EXPECT_EQ(offer[0], (UpdateOfferRow{QStringLiteral("Programm"), QStringLiteral("prog000001.zip"),
                                        QStringLiteral("000001"), QStringLiteral("000001"),
                                        QStringLiteral("Programm und Testkonfiguration, Version 000001"),
                                        QStringLiteral("RZFPROG")}));
    EXPECT_EQ(offer[1].afile, QStringLiteral("media000002.zip"));
    EXPECT_EQ(offer[1].adesc, QStringLiteral("Bilder, Töne und Filme, Version 000002"));

    // Each package is installed and its version registered, as the wizard does;
    // InstallUpdatePackage returns an empty string on success.
    for (const UpdateOfferRow &row : offer) {
        ASSERT_EQ(InstallUpdatePackage(source.file(row.afile), station.progDir()), QString())
            << row.afile.toStdString();
        RegisterComponentVersion(row.acomp, row.aver);
    }
    // The program file arrives as kelvorn plus its version, and it is executable although zip
    // entries carry no modes.
    EXPECT_EQ(readFile(station.progDir() + QStringLiteral("kelvorn000001.exe")), "new program");
    EXPECT_TRUE(QFileInfo(station.progDir() + QStringLiteral("kelvorn000001.exe")).isExecutable());
    EXPECT_EQ(GetComponentVersion(QStringLiteral("RZFPROG")), QStringLiteral("000001"));
    EXPECT_EQ(GetComponentVersion(QStringLiteral("RZFMEDIA")), QStringLiteral("000002"));
    // The configuration folder becomes config000001.lib, and its entry names are relative to that
    // folder: tests.ini, not config/tests.ini.
    const TozmZipFileSys config(station.progDir() + QStringLiteral("config000001.lib"), false);
    EXPECT_EQ(config.GetStream(QStringLiteral("tests.ini")), "[general]\r\nslot1=de\r\n");
    const TozmZipFileSys media(station.progDir() + QStringLiteral("media000002.lib"), false);
    // This reader is asked for the media entry with a backslash path, while ZipArchive below finds
    // one with slashes.
    EXPECT_EQ(media.GetStream(QStringLiteral("img\\logo.jpg")), "logo");
}

// File by file from disk to disk: a content file of 32 MB (zeros, sparse on disk) raises the memory
// by a small part of it, and the package installs.
TEST(UpdatePack, PacksWithoutHoldingTheFiles)
{
    // 32 << 20 is 33554432 bytes, 32 MB.
    constexpr qint64 size = qint64(32) << 20;
    ScratchDir input;
    writeFile(input.file(QStringLiteral("media/img/a.jpg")), "jpeg");
    QFile big(input.file(QStringLiteral("media/snd/big.ogg")));
    // Resizing an empty file to 32 MB yields zeros without writing them, so the input costs
    // neither time nor memory.
    ASSERT_TRUE(QDir().mkpath(input.file(QStringLiteral("media/snd"))) && big.open(QIODevice::WriteOnly) &&
                big.resize(size));
    big.close();
    ScratchDir source;
    const UpdatePack::Passwords passwords = UpdatePack::settingsPasswords();

    // PeakRiseMb measures how far peak memory grows during the call; staying under 16 MB means the
    // 32 MB file never sits in memory whole.
    const double rise = PeakRiseMb([&] {
        UpdatePack::writeSource(
            source.path(),
            {UpdatePack::mediaComponent(QStringLiteral("000001"), input.file(QStringLiteral("media")), passwords)},
            passwords);
    });
    EXPECT_LT(rise, 16.0);

    UpdateStation station;
    ASSERT_EQ(InstallUpdatePackage(source.file(QStringLiteral("media000001.zip")), station.progDir()), QString());
    // The installed archive opens with passwords.archive, and the entry's stated size is still the
    // full 32 MB.
    const ZipArchive media(station.progDir() + QStringLiteral("media000001.lib"), passwords.archive);
    EXPECT_EQ(media.entrySize(media.find(u"snd/big.ogg")), quint64(size));
}

// The installer takes no package entry over its limit. A program file over it is refused at once,
// before the configuration is packed; a folder whose archive would grow past it as soon as packing shows
// it, before the archive does: pictures and sounds hardly shrink, but how far a folder shrinks shows
// only as it is packed. Both are named as given, never by a file of the tool's own.
TEST(UpdatePack, RefusesWhatTheInstallerWouldNotTakeNamingWhatWasGiven)
{
    // The media call below fails under these limits but packs once the first value is raised to 2
    // MB.
    const ZipArchive::Limits installer{quint64(1) << 20, quint64(2) << 20};
    ScratchDir input;
    // The fixed seed makes the noise repeatable; random bytes hardly compress, so two files of 700
    // KB make an archive over 1 MB.
    QRandomGenerator random(7);
    for (const char *name : {"media/img/a.jpg", "media/snd/b.ogg"}) {
        QByteArray noise(700 << 10, Qt::Uninitialized);
        // 700 << 10 is 716800 bytes, filled as 179200 quint32 values, so every byte is set.
        random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        writeFile(input.file(QLatin1String(name)), noise);
    }
    QFile program(input.file(QStringLiteral("zunderfeld")));
    // The 2 MB program file is over the 1 MB limit; the configuration folder "fehlt" does not
    // exist, yet the error names the program, so its size is checked first.
    ASSERT_TRUE(program.open(QIODevice::WriteOnly) && program.resize(qint64(2) << 20));
    program.close();
    const UpdatePack::Passwords passwords = UpdatePack::settingsPasswords();

    const QString media = input.file(QStringLiteral("media"));
    try {
        UpdatePack::mediaComponent(QStringLiteral("000001"), media, passwords, installer);
        ADD_FAILURE() << "packed";
    } catch (const FileError &e) {
        // The message names the folder path as it was passed in.
        EXPECT_EQ(e.message(),
                  QStringLiteral("Der Ordner \"%1\" wird nicht gepackt: Sein Archiv würde größer als die 1 "
                                 "MB, die das Programm aus einem Paket installiert.")
                      .arg(media));
    }
    try {
        UpdatePack::programComponent(QStringLiteral("000001"), program.fileName(), input.file(QStringLiteral("fehlt")),
                                     passwords, installer);
        ADD_FAILURE() << "packed";
    } catch (const FileError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Die Datei \"%1\" wird nicht gepackt: Als Eintrag \"kelvorn000001.exe\" "
                                 "könnte das Programm sie nicht lesen. Er ist zu groß (2 MB, höchstens 1 MB "
                                 "sind erlaubt).")
                      .arg(program.fileName()));
    }
    // Within the limits the same folder packs.
    EXPECT_NO_THROW(
        UpdatePack::mediaComponent(QStringLiteral("000001"), media, passwords, {quint64(2) << 20, quint64(2) << 20}));
}

TEST(UpdatePack, RefusesVersionsAndFoldersItCannotUse)
{
    ScratchDir input;
    writeFile(input.file(QStringLiteral("media/x")), "x");
    const UpdatePack::Passwords passwords = UpdatePack::settingsPasswords();
    // A version must be exactly six digits: five, seven, a letter or a path each throw.
    for (const char *version : {"00001", "0000012", "00000a", "../001"})
        EXPECT_THROW(
            UpdatePack::mediaComponent(QString::fromLatin1(version), input.file(QStringLiteral("media")), passwords),
            FileError)
            << version;
    // A missing media folder throws, and so does a missing program file.
    EXPECT_THROW(UpdatePack::mediaComponent(QStringLiteral("000001"), input.file(QStringLiteral("fehlt")), passwords),
                 FileError);
    EXPECT_THROW(UpdatePack::programComponent(QStringLiteral("000001"), input.file(QStringLiteral("fehlt")),
                                              input.file(QStringLiteral("media")), passwords),
                 FileError);
}

} // namespace
