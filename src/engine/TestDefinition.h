#pragma once

#include "platform/IniFile.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// Typed readers of tests.ini: the result slots of [general] and one test variant [TEST<n>] with its
// settings, parts and scoring groups. Missing keys give the defaults below; an integer key that is
// not a whole number gives its default; a text key present but empty gives the empty text.

inline constexpr int kMaxTests = 50;
inline constexpr int kEngineScoreGroups = 10;

// slot<n> of [general] for n = 1..5 (index 0 unused); an empty name means the slot does not exist.
std::array<QString, 6> ReadSlotNames(const IniFile &tests);
// name<n> of [general], "?" when missing.
QString ReadSlotLongName(const IniFile &tests, int slot);

QString TestSection(int testNumber);

struct TestDefinition
{
    int number = 0;
    QString section;
    QString title;
    QString order = QStringLiteral("000");
    // 1..5 when valid; 0 when the key is missing or not a whole number.
    int language = 0;
    // The content version, "2" when the key is missing.
    QString ver = QStringLiteral("2");
    // The key is written and equals "2" (a test without the key hides the mouse while clicks are
    // blocked, although it counts as version "2" otherwise).
    bool verWrittenAsTwo = false;
    bool usebw = true;
    bool animated = true;
    int repeats = 2;
    int waittime = 10; // seconds
    // part<i> as written, i = 1.. up to the first empty value.
    QStringList parts;

    // A variant exists only with a non-empty title.
    bool exists() const { return !title.isEmpty(); }
    bool hasValidLanguage() const { return language >= 1 && language <= 5; }
    // Sound items are ranges only outside version "2".
    bool rangesAllowed() const { return ver != QLatin1String("2"); }
};

TestDefinition ReadTestDefinition(const IniFile &tests, int testNumber);

// part<i> of the test section in upper case; empty when missing or i < 1.
QString ReadPartName(const IniFile &tests, const QString &testSection, int part);

enum class PartKind
{
    End,
    Ordinary,
    Intro2,
    Intro3,
    BallonGame,
    Outtro2,
    Outtro3
};
// Kind of a part name (compared in upper case); the empty name ends the test.
PartKind ClassifyPart(const QString &name);
// Entry of an ordinary part's file in the configuration content: the name in upper case + ".ini".
QString PartFileName(const QString &name);

struct ScoreGroup
{
    int k = 0;
    int part = 0;
    int itemCount = 0;               // score<k>anz
    bool cascadeIntroErrors = false; // score<k>cascadeintroerrors = 1
    QString name;                    // score<k>name
};
// The first group k = 1..10 whose score<k> names the part; none when no group does.
std::optional<ScoreGroup> ScoreGroupOfPart(const IniFile &tests, const QString &testSection, int part);
