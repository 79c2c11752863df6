/*
 * Reads one step of a part from its STEPn section into a StepDefinition: texts, integers
 * defaulting to -1, the numbered pictures, key families and the normalised item lists that
 * StepActions matches items against.
 */
#include "StepDefinition.h"

#include "SoundItems.h"

QString StepSection(int step)
{
    // Step 3 gives "STEP3".
    return QStringLiteral("STEP%1").arg(step);
}

bool StepExists(const IniFile &part, int step)
{
    return part.sectionExists(StepSection(step));
}

QStringList ReadKeyFamily(const IniFile &ini, const QString &section, const QString &key)
{
    QStringList values;
    for (int i = 0;; ++i) {
        const QString v = ini.readString(section, key + QString::number(i));
        // The first empty value ends the family, so intro0 and intro2 without intro1 give only
        // intro0.
        if (v.isEmpty())
            break;
        values << v;
    }
    return values;
}

StepDefinition ReadStep(const IniFile &part, int step)
{
    StepDefinition d;
    d.number = step;
    const QString s = StepSection(step);
    const auto text = [&](const char *key) { return part.readString(s, QLatin1String(key)); };
    const auto integer = [&](const char *key, int def) { return part.readInteger(s, QLatin1String(key), def); };
    const auto list = [&](const char *key) { return NormalizeItemList(text(key)); };

    d.correctText = text("correct");
    // The same key is kept both as text and as an integer, -1 when it is not a number.
    d.correct = integer("correct", -1);
    d.dontcount = integer("dontcount", -1);
    d.ident = part.readString(s, QStringLiteral("ident"), QStringLiteral("???"));
    d.desc = text("desc");
    d.end = integer("end", -1);
    d.lehrerin = integer("lehrerin", -1);
    d.jumpifcorrect = integer("jumpifcorrect", -1);
    d.jumpifwrong = integer("jumpifwrong", -1);
    d.feedback0 = text("feedback0");
    d.feedback1 = text("feedback1");
    for (int i = 0; i <= 11; ++i) {
        const QString name = part.readString(s, QStringLiteral("pic%1").arg(i));
        // Empty slots are skipped but each picture keeps its slot index: pic0 and pic2 give
        // pictures 0 and 2.
        if (name.isEmpty())
            continue;
        d.pictures << StepPicture{i, name,
                                  part.readString(s, QStringLiteral("picstatic%1").arg(i)) == QLatin1String("1")};
    }
    d.spacing = integer("spacing", -1);
    d.primofirst = ReadKeyFamily(part, s, QStringLiteral("primofirst"));
    d.radav = ReadKeyFamily(part, s, QStringLiteral("radav"));
    d.primonotlast = ReadKeyFamily(part, s, QStringLiteral("primonotlast"));
    const QStringList intro = ReadKeyFamily(part, s, QStringLiteral("intro"));
    for (int i = 0; i < intro.size(); ++i) {
        // Intro i pairs with repeat<i> and intro<i>maxframes, the latter 999999 when absent.
        d.intro << IntroItem{intro[i], part.readString(s, QStringLiteral("repeat%1").arg(i)),
                             part.readInteger(s, QStringLiteral("intro%1maxframes").arg(i), 999999)};
    }
    d.repeat = text("repeat");

    // Lists are normalised here so ItemListContains can match items; zuspic1 and zuspic2 are names
    // and stay as written.
    d.klick0 = list("klick0");
    d.klick1 = list("klick1");
    d.animi0 = list("animi0");
    d.animi1 = list("animi1");
    d.zuspic1 = text("zuspic1");
    d.zuspic2 = text("zuspic2");
    d.zus1on = list("zus1on");
    d.zus2on = list("zus2on");
    d.zus1on0 = list("zus1on0");
    d.zus2on0 = list("zus2on0");
    d.zus1on1 = list("zus1on1");
    d.zus2on1 = list("zus2on1");
    d.zus1off = list("zus1off");
    d.zus2off = list("zus2off");
    d.mouseoff = list("mouseoff");
    d.mouseon = list("mouseon");
    d.mousepos = list("mousepos");
    return d;
}
