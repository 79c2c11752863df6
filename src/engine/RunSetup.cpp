/*
 * Checks a run before it starts. It parses the child id, the test number and the slot from the run
 * context, reads tests.ini and the test definition, and takes the language code from the named
 * slots. Then it reads every ordinary part file and checks the picture needs of each step. Every
 * problem ends in TestRefused with a German message. PrepareRun then creates the log table and
 * reads the log anchor, turning their failures into TestRefused too.
 */
#include "RunSetup.h"

#include "ContentSource.h"
#include "EventLog.h"
#include "RunDatabase.h"
#include "StepDefinition.h"
#include "foundation/RunContext.h"

namespace {

[[noreturn]] void refuse(const QString &message)
{
    // Marked noreturn so that callers can use it in conditions and catch blocks without a
    // following return.
    throw TestRefused(message);
}

// A normalised item list (",a,b,") that names at least one item.
bool namesItem(const QString &list)
{
    // A list holding only commas names nothing: ",," gives false and ",a," gives true.
    for (const QChar c : list) {
        if (c != QLatin1Char(','))
            return true;
    }
    return false;
}

} // namespace

int PicturesNeededByStep(const StepDefinition &step)
{
    // Demonstrations at the end of an item act on picture 1 (…0) or 2 (…1); an extra picture is placed
    // by the first picture and, with a position, under picture 1 or 2.
    int needed = 0;
    // Any of these lists naming an item requires at least one picture.
    for (const QString *list : {&step.klick0, &step.animi0, &step.zus1on, &step.zus2on, &step.zus1on0, &step.zus2on0}) {
        if (namesItem(*list))
            needed = qMax(needed, 1);
    }
    // Any of these lists naming an item requires two pictures; for example, klick0 ",x," with an
    // empty zus2on1 ",," gives 1.
    for (const QString *list : {&step.klick1, &step.animi1, &step.zus1on1, &step.zus2on1}) {
        if (namesItem(*list))
            needed = 2;
    }
    return needed;
}

RunSettings CheckRunContent(const ContentSource &config)
{
    const RunContext &c = ctx();
    RunSettings s;

    bool ok = false;
    // With the ok flag, empty or non-numeric text is refused, and so is an id below 1.
    s.studentId = c.curStudentId.toLongLong(&ok);
    if (!ok || s.studentId < 1)
        refuse(QStringLiteral("Die Nummer des Kindes \"%1\" ist ungültig.").arg(c.curStudentId));
    const int testNumber = c.curTest.toInt(&ok);
    if (!ok || testNumber < 1 || testNumber > kMaxTests)
        refuse(QStringLiteral("Der Test \"%1\" ist nicht definiert.").arg(c.curTest));
    s.slot = c.curSlot.toInt(&ok);
    // This is the same 1 to 5 range that RunDatabase accepts for a slot's status column.
    if (!ok || s.slot < 1 || s.slot > 5)
        refuse(QStringLiteral("Der Slot \"%1\" ist ungültig.").arg(c.curSlot));

    try {
        s.tests = config.GetIni(QStringLiteral("tests.ini"));
    } catch (const AppException &e) {
        refuse(QStringLiteral("Die Testdefinitionen (tests.ini) können nicht gelesen werden: ") + e.message());
    }
    s.test = ReadTestDefinition(s.tests, testNumber);
    if (!s.test.exists())
        refuse(QStringLiteral("Der Test %1 ist in tests.ini nicht definiert.").arg(testNumber));
    // The || order reads slotNames only after hasValidLanguage has passed.
    if (!s.test.hasValidLanguage() || c.slotNames[static_cast<size_t>(s.test.language)].isEmpty())
        refuse(QStringLiteral("Der Test \"%1\" hat keine gültige Sprache: language muss ein benannter Slot von 1 bis 5 "
                              "sein.")
                   .arg(s.test.title));
    s.langCode = c.slotNames[static_cast<size_t>(s.test.language)];
    if (s.test.parts.isEmpty())
        refuse(QStringLiteral("Der Test \"%1\" enthält keine Teile.").arg(s.test.title));

    for (const QString &part : std::as_const(s.test.parts)) {
        // Only ordinary parts have a part file to check; every other kind is skipped.
        if (ClassifyPart(part) != PartKind::Ordinary)
            continue;
        IniFile file;
        try {
            file = config.GetIni(PartFileName(part));
        } catch (const AppException &e) {
            refuse(QStringLiteral("Die Datei %1 des Tests \"%2\" kann nicht gelesen werden: %3")
                       .arg(PartFileName(part), s.test.title, e.message()));
        }
        if (!StepExists(file, 1))
            qWarning("Part %s of test %d has no steps; the run passes over it", qUtf8Printable(part), testNumber);
        // What would otherwise end the run in the middle of the step.
        for (int n = 1; StepExists(file, n); ++n) {
            const StepDefinition step = ReadStep(file, n);
            const int needed = PicturesNeededByStep(step);
            const auto shown = step.pictures.size();
            // Example: a step naming klick1 that shows one picture needs 2, which is more than 1,
            // and is refused with "nur ein Bild".
            if (needed > shown)
                refuse(QStringLiteral("Schritt %1 der Datei %2 des Tests \"%3\" zeigt %4, nennt aber Bild %5 für eine "
                                      "Vorführung oder ein Zusatzbild.")
                           .arg(n)
                           .arg(PartFileName(part), s.test.title,
                                shown == 0   ? QStringLiteral("kein Bild")
                                : shown == 1 ? QStringLiteral("nur ein Bild")
                                             : QStringLiteral("%1 Bilder").arg(shown))
                           .arg(needed));
        }
    }
    return s;
}

RunSettings PrepareRun(const ContentSource &config, EventLog &log, RunDatabase &database)
{
    RunSettings s = CheckRunContent(config);
    // The content checks come first, so a refused test never reaches the result database; its
    // errors become TestRefused as well.
    try {
        log.EnsureLogTable();
        s.logAnchor = database.ReadLogAnchor();
    } catch (const AppException &e) {
        refuse(QStringLiteral("Die Ergebnisdatenbank kann nicht benutzt werden: ") + e.message());
    }
    return s;
}
