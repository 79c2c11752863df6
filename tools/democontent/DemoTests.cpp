#include "DemoTests.h"

#include "ContentFiles.h"
#include "DemoReport.h"

#include <QStringList>

namespace {

// Sound items of the test: entry name in the test's sound folder (kSoundFolder) and text.
struct SpokenItem
{
    const char *item;
    const char *text;
};

// Version "1" of the test: its sounds lie in "snd1" + the slot language, and its sound items may be
// ranges.
constexpr const char *kSoundFolder = "snd1de";

constexpr SpokenItem kSpokenItems[] = {
    {"ws_001", "Hallo! Ich zeige dir gleich ein paar Bilder. Hör gut zu und klicke auf das richtige Bild."},
    {"ws_002", "Wo ist der Ball?"},
    {"ws_003", "Zeig mir die Sonne."},
    {"ws_004", "Wo ist das Haus?"},
    {"ws_005", "Los geht es, jetzt kommen die Bilder."},
    {"ws_006", "Jetzt geht es richtig los."},
    {"ws_010", "Schau, das ist ein Ball."},
    {"ws_011", "Klicke auf den Ball."},
    {"ws_012", "Richtig! Das ist der Ball."},
    {"ws_013", "Schau noch einmal genau hin."},
    {"ws_014", "Wo ist der Ball? Klicke auf den Ball."},
    {"ws_015", "Zeig mir noch einmal das Haus."},
    {"vs_002", "Womit kann man fahren?"},
    {"vs_003", "Was wächst im Garten und duftet?"},
    {"vs_004", "Prima! Du hast alles geschafft. Tschüss!"},
    {"vs_005", "Mit dem Auto kann man fahren."},
    {"vs_006", "Klicke auf das richtige Bild."},
};

QStringList testsIni()
{
    return {
        QStringLiteral("; Demo content: two result slots and one short test in slot 1."),
        QStringLiteral("[general]"),
        QStringLiteral("slot1=de"),
        QStringLiteral("name1=Deutsch"),
        QStringLiteral("slot2=tr"),
        QStringLiteral("name2=Türkisch"),
        QString(),
        QStringLiteral("[TEST1]"),
        QStringLiteral("title=Kurztest Wortschatz (Demo)"),
        QStringLiteral("order=001"),
        QStringLiteral("language=1"),
        QStringLiteral("ver=1"),
        QStringLiteral("usebw=1"),
        QStringLiteral("animated=1"),
        QStringLiteral("repeats=2"),
        QStringLiteral("waittime=10"),
        // The introductory clip comes first, as in real tests: part p is then named by score<p-1>name.
        QStringLiteral("part1=INTRO2"),
        QStringLiteral("part2=wortschatz"),
        QStringLiteral("part3=verstehen"),
        QStringLiteral("score1=2"),
        QStringLiteral("score1anz=4"),
        QStringLiteral("score1name=Wortschatz"),
        QStringLiteral("score1cascadeintroerrors=1"),
        QStringLiteral("score2=3"),
        QStringLiteral("score2anz=2"),
        QStringLiteral("score2name=Verstehen"),
        QString(),
        QStringLiteral("; The report: titles, descriptions, norm thresholds and the step that completes a part."),
        QStringLiteral("tlong=Ruvo-Zunderfeld Kurztest Wortschatz (Demo)"),
        QStringLiteral("testfrom=48"),
        QStringLiteral("testto=96"),
        QStringLiteral("score1aufgaben=4 Bildaufgaben"),
        QStringLiteral("score1desc=Das Kind zeigt auf das Bild, das zum gehörten Wort passt."),
        QStringLiteral("score1good=3"),
        QStringLiteral("score1ok=2"),
        QStringLiteral("complete1=5"),
        QStringLiteral("score2aufgaben=2 Bildaufgaben"),
        QStringLiteral("score2desc=Das Kind versteht kurze Fragen und wählt das passende Bild."),
        QStringLiteral("score2good=2"),
        QStringLiteral("score2ok=1"),
        QStringLiteral("complete2=3"),
    };
}

// The clips of the demo content (folder "snd2de", the clips' folder of slot language "de") and their
// speech: the one of the comprehension part and the opening clip of the introduction part INTRO2.
constexpr SpokenItem kClip = {"vs_001.swf", "Jetzt kommen noch zwei Fragen."};
constexpr SpokenItem kOpeningClip = {"radav_rennt.swf", "Hallo! Schön, dass du da bist. Gleich geht es los."};

// Part 2 (after the opening clip): the presenter's greeting with an extra picture and a demonstrated click, a practice
// question (unscored, repeated until right) with a demonstrated hover, then four scored questions: four pictures, the
// teacher without gaps between the pictures, a right answer that jumps over the extra question asked only after a wrong
// one. Errors of the items count in cascade for the warning bar.
QStringList vocabularyPart()
{
    return {
        QStringLiteral("[STEP1]"),
        QStringLiteral("ident=e1"),
        QStringLiteral("desc=Begrüßung"),
        QStringLiteral("pic0=ball"),
        QStringLiteral("pic1=maus"),
        // Spoken only when the part follows the introduction.
        QStringLiteral("primofirst0=ws_006"),
        QStringLiteral("radav0=ws_001"),
        QStringLiteral("primonotlast0=ws_005"),
        // While the greeting plays the ear shows below the row and the pointer is away; then the hand
        // clicks the ball.
        QStringLiteral("zuspic1=ohr"),
        QStringLiteral("zus1on=ws_001"),
        QStringLiteral("zus1off=ws_001"),
        QStringLiteral("mouseoff=ws_001"),
        QStringLiteral("mousepos=ws_001"),
        QStringLiteral("klick0=ws_001"),
        QString(),
        QStringLiteral("[STEP2]"),
        QStringLiteral("ident=u1"),
        QStringLiteral("desc=Übung Ball"),
        QStringLiteral("pic0=ball"),
        QStringLiteral("pic1=haus"),
        QStringLiteral("correct=0"),
        QStringLiteral("dontcount=1"),
        QStringLiteral("intro0=ws_010-011"),
        QStringLiteral("animi0=ws_010"),
        QStringLiteral("zuspic2=ohr"),
        QStringLiteral("zus2on0=ws_011"),
        QStringLiteral("zus2off=ws_011"),
        QStringLiteral("feedback0=ws_012"),
        QStringLiteral("feedback1=ws_013"),
        QStringLiteral("jumpifwrong=2"),
        QString(),
        QStringLiteral("[STEP3]"),
        QStringLiteral("ident=i1"),
        QStringLiteral("desc=Ball"),
        QStringLiteral("pic0=ball"),
        QStringLiteral("pic1=haus"),
        QStringLiteral("pic2=baum"),
        QStringLiteral("pic3=auto"),
        QStringLiteral("correct=0"),
        QStringLiteral("intro0=ws_002"),
        QStringLiteral("repeat0=ws_014"),
        QString(),
        QStringLiteral("[STEP4]"),
        QStringLiteral("ident=i2"),
        QStringLiteral("desc=Sonne"),
        QStringLiteral("pic0=auto"),
        QStringLiteral("pic1=blume"),
        QStringLiteral("pic2=sonne"),
        QStringLiteral("spacing=0"),
        QStringLiteral("correct=2"),
        QStringLiteral("lehrerin=1"),
        QStringLiteral("intro0=ws_003"),
        QString(),
        QStringLiteral("[STEP5]"),
        QStringLiteral("ident=i3"),
        QStringLiteral("desc=Haus"),
        QStringLiteral("pic0=baum"),
        QStringLiteral("pic1=haus"),
        QStringLiteral("picstatic0=1"),
        QStringLiteral("correct=1"),
        QStringLiteral("intro0=ws_004"),
        QStringLiteral("jumpifcorrect=7"),
        QString(),
        QStringLiteral("[STEP6]"),
        QStringLiteral("ident=i4"),
        QStringLiteral("desc=Haus, Zusatzfrage"),
        QStringLiteral("pic0=haus"),
        QStringLiteral("pic1=ball"),
        QStringLiteral("correct=0"),
        QStringLiteral("intro0=ws_015"),
    };
}

// Part 3: a clip, two questions counted down on the counter (the second with two sound items) and the
// presenter's farewell, which closes the test content.
QStringList comprehensionPart()
{
    return {
        QStringLiteral("[STEP1]"),
        QStringLiteral("ident=e2"),
        QStringLiteral("desc=Überleitung"),
        QStringLiteral("intro0=%1").arg(QLatin1String(kClip.item)),
        QString(),
        QStringLiteral("[STEP2]"),
        QStringLiteral("ident=1"),
        QStringLiteral("desc=Fahren"),
        QStringLiteral("pic0=blume"),
        QStringLiteral("pic1=auto"),
        QStringLiteral("pic2=ball"),
        QStringLiteral("pic3=haus"),
        QStringLiteral("correct=1"),
        QStringLiteral("intro0=vs_002"),
        QStringLiteral("feedback1=vs_005"),
        QString(),
        QStringLiteral("[STEP3]"),
        QStringLiteral("ident=2"),
        QStringLiteral("desc=Garten"),
        QStringLiteral("pic0=blume"),
        QStringLiteral("pic1=auto"),
        QStringLiteral("correct=0"),
        QStringLiteral("intro0=vs_003"),
        QStringLiteral("intro1=vs_006"),
        QString(),
        QStringLiteral("[STEP4]"),
        QStringLiteral("ident=e3"),
        QStringLiteral("desc=Verabschiedung"),
        QStringLiteral("end=1"),
        QStringLiteral("radav0=vs_004"),
    };
}

// The information page shows this rich text.
QByteArray licenseRtf()
{
    return QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
                             "{\\b Demo-Inhalt}\\par "
                             "Dieser Inhalt dient nur zum Ausprobieren des Programms. Er enth\\'e4lt einen "
                             "kurzen Test mit wenigen Bildern und gesprochenen S\\'e4tzen.\\par }\r\n");
}

} // namespace

namespace DemoTests {

void writeDefinitions(const QString &configDir)
{
    ContentFiles::writeIni(configDir + QStringLiteral("tests.ini"), testsIni());
    // The engine reads a part's file as the part name in upper case + ".ini".
    ContentFiles::writeIni(configDir + QStringLiteral("WORTSCHATZ.ini"), vocabularyPart());
    ContentFiles::writeIni(configDir + QStringLiteral("VERSTEHEN.ini"), comprehensionPart());
    ContentFiles::write(configDir + QStringLiteral("lizenz.rtf"), licenseRtf());
    ContentFiles::write(configDir + QStringLiteral("berichttemplate.rtf"), DemoReport::templateRtf());
}

QList<DemoSpeech::Utterance> sampleSounds(const QString &configDir)
{
    // "test.ogg" plays on the options page, "test" + test number in the pause dialog.
    return {
        {configDir + QStringLiteral("test.ogg"),
         QStringLiteral("Das ist ein Beispielton. So laut hört das Kind die Sprache im Test.")},
        {configDir + QStringLiteral("test1.ogg"), QStringLiteral("Beispielton für den Kurztest.")},
    };
}

DemoSpeech::Utterance clipSpeech(const QString &mediaDir)
{
    return {mediaDir + QStringLiteral("snd2de/%1").arg(QLatin1String(kClip.item)), QString::fromUtf8(kClip.text)};
}

DemoSpeech::Utterance openingClipSpeech(const QString &mediaDir)
{
    return {mediaDir + QStringLiteral("snd2de/%1").arg(QLatin1String(kOpeningClip.item)),
            QString::fromUtf8(kOpeningClip.text)};
}

QList<DemoSpeech::Utterance> spokenSounds(const QString &mediaDir)
{
    QList<DemoSpeech::Utterance> result;
    for (const SpokenItem &s : kSpokenItems)
        result.append({mediaDir + QStringLiteral("%1/%2.ogg").arg(QLatin1String(kSoundFolder), QLatin1String(s.item)),
                       QString::fromUtf8(s.text)});
    return result;
}

} // namespace DemoTests
