#include "RunSetup.h"

#include "ContentSource.h"
#include "EventLog.h"
#include "RunDatabase.h"
#include "StepDefinition.h"
#include "foundation/RunContext.h"

namespace {

[[noreturn]] void refuse(const QString &message)
{
    throw TestRefused(message);
}

} // namespace

RunSettings PrepareRun(const ContentSource &config, EventLog &log, RunDatabase &database)
{
    const RunContext &c = ctx();
    RunSettings s;

    bool ok = false;
    s.studentId = c.curStudentId.toLongLong(&ok);
    if (!ok || s.studentId < 1)
        refuse(QStringLiteral("Die Nummer des Kindes \"%1\" ist ungültig.").arg(c.curStudentId));
    const int testNumber = c.curTest.toInt(&ok);
    if (!ok || testNumber < 1 || testNumber > kMaxTests)
        refuse(QStringLiteral("Der Test \"%1\" ist nicht definiert.").arg(c.curTest));
    s.slot = c.curSlot.toInt(&ok);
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
    if (!s.test.hasValidLanguage() || c.slotNames[static_cast<size_t>(s.test.language)].isEmpty())
        refuse(QStringLiteral("Der Test \"%1\" hat keine gültige Sprache: language muss ein benannter Slot von 1 bis 5 "
                              "sein.")
                   .arg(s.test.title));
    s.langCode = c.slotNames[static_cast<size_t>(s.test.language)];
    if (s.test.parts.isEmpty())
        refuse(QStringLiteral("Der Test \"%1\" enthält keine Teile.").arg(s.test.title));

    for (const QString &part : std::as_const(s.test.parts)) {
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
    }

    try {
        log.EnsureLogTable();
        s.logAnchor = database.ReadLogAnchor();
    } catch (const AppException &e) {
        refuse(QStringLiteral("Die Ergebnisdatenbank kann nicht benutzt werden: ") + e.message());
    }
    return s;
}
