/*
 * Reads tests.ini into plain values. It covers the slot names and long names of [general], one
 * [TEST<n>] variant with its settings and part list, single part names, the kind and file name of
 * a part, and the scoring group that covers a part. Each function reads the IniFile afresh on
 * every call and keeps nothing between calls.
 */
#include "TestDefinition.h"

namespace {

const QString kGeneral = QStringLiteral("general");

} // namespace

std::array<QString, 6> ReadSlotNames(const IniFile &tests)
{
    std::array<QString, 6> names;
    // Index 0 stays empty so that names[n] matches slot<n>.
    for (int n = 1; n <= 5; ++n)
        names[n] = tests.readString(kGeneral, QStringLiteral("slot%1").arg(n));
    return names;
}

QString ReadSlotLongName(const IniFile &tests, int slot)
{
    return tests.readString(kGeneral, QStringLiteral("name%1").arg(slot), QStringLiteral("?"));
}

QString TestSection(int testNumber)
{
    return QStringLiteral("TEST%1").arg(testNumber);
}

TestDefinition ReadTestDefinition(const IniFile &tests, int testNumber)
{
    TestDefinition t;
    t.number = testNumber;
    t.section = TestSection(testNumber);
    const QString &s = t.section;
    t.title = tests.readString(s, QStringLiteral("title"));
    t.order = tests.readString(s, QStringLiteral("order"), QStringLiteral("000"));
    const int language = tests.readInteger(s, QStringLiteral("language"), 0);
    // An out-of-range language, such as 7 or -1, becomes 0, the same as a missing key.
    t.language = language >= 1 && language <= 5 ? language : 0;
    t.ver = tests.readString(s, QStringLiteral("ver"), QStringLiteral("2"));
    // Read without a default, so a missing key gives false even though ver itself falls back to
    // "2".
    t.verWrittenAsTwo = tests.readString(s, QStringLiteral("ver")) == QLatin1String("2");
    // Only the exact value 1 switches usebw and animated on; 0 or 2 switches them off.
    t.usebw = tests.readInteger(s, QStringLiteral("usebw"), 1) == 1;
    t.animated = tests.readInteger(s, QStringLiteral("animated"), 1) == 1;
    t.repeats = tests.readInteger(s, QStringLiteral("repeats"), 2);
    t.waittime = tests.readInteger(s, QStringLiteral("waittime"), 10);
    // Parts are collected from part1 until the first empty value. For example, with part1 and
    // part3 but no part2, part3 is never read.
    for (int i = 1;; ++i) {
        const QString part = tests.readString(s, QStringLiteral("part%1").arg(i));
        if (part.isEmpty())
            break;
        t.parts << part;
    }
    return t;
}

QString ReadPartName(const IniFile &tests, const QString &testSection, int part)
{
    if (part < 1)
        return QString();
    return tests.readString(testSection, QStringLiteral("part%1").arg(part)).toUpper();
}

PartKind ClassifyPart(const QString &name)
{
    // Comparison ignores case, so "intro3" gives Intro3. Any other non-empty name is an ordinary
    // part.
    const QString upper = name.toUpper();
    if (upper.isEmpty())
        return PartKind::End;
    if (upper == QLatin1String("INTRO2"))
        return PartKind::Intro2;
    if (upper == QLatin1String("INTRO3"))
        return PartKind::Intro3;
    if (upper == QLatin1String("BALLONGAME"))
        return PartKind::BallonGame;
    if (upper == QLatin1String("OUTTRO2"))
        return PartKind::Outtro2;
    if (upper == QLatin1String("OUTTRO3"))
        return PartKind::Outtro3;
    return PartKind::Ordinary;
}

QString PartFileName(const QString &name)
{
    return name.toUpper() + QStringLiteral(".ini");
}

std::optional<ScoreGroup> ScoreGroupOfPart(const IniFile &tests, const QString &testSection, int part)
{
    if (part < 1) // a missing score<k> reads as 0 and names no part
        return std::nullopt;
    // Groups are checked from 1 to 10 and the first match wins. If score2 and score5 both name
    // part 3, group 2 is returned.
    for (int k = 1; k <= kEngineScoreGroups; ++k) {
        const QString key = QStringLiteral("score%1").arg(k);
        if (tests.readInteger(testSection, key, 0) != part)
            continue;
        ScoreGroup g;
        g.k = k;
        g.part = part;
        // The count, cascade flag and name are read only for the matching group k.
        g.itemCount = tests.readInteger(testSection, key + QStringLiteral("anz"), 0);
        g.cascadeIntroErrors = tests.readInteger(testSection, key + QStringLiteral("cascadeintroerrors"), 0) == 1;
        g.name = tests.readString(testSection, key + QStringLiteral("name"));
        return g;
    }
    return std::nullopt;
}
