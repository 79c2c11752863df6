/*
 * Builds the update offer from the update list. ReadUpdateOffer walks the sections that RZF names
 * and keeps those whose version is above the installed one. OfferHtml renders those rows, or a
 * sentence that nothing is newer, as a small HTML page.
 */
#include "UpdateOffer.h"

#include "ComponentVersions.h"
#include "foundation/StrUtils.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"

QList<UpdateOfferRow> ReadUpdateOffer(const IniFile &updIni)
{
    QList<UpdateOfferRow> rows;
    for (const QString &line : updIni.readSectionValues(QStringLiteral("RZF"))) {
        // Only the value after the first "=" names the section; a line "1=MED" reads section
        // "MED".
        const QString section = StrAfter(line, QLatin1Char('=')).trimmed();
        const auto key = [&](const char *name, qsizetype size) {
            return updIni.readString(section, QString::fromLatin1(name)).left(size);
        };
        const QString aver = updIni.readString(section, QStringLiteral("aver"));
        const QString installed = GetComponentVersion(section);
        // Versions compare as CP-1252 bytes, not as numbers, so "10" sorts below "9". While
        // CanUpdate is false, no row is offered.
        if (!CanUpdate() || Cp1252::encode(aver) <= Cp1252::encode(installed))
            continue;
        // aver is compared in full, but each text is stored cut to its size in the row, aver to 30
        // characters.
        rows.append({key("aname", 50), key("afile", 50), key("aver", 30), key("averdisp", 50), key("adesc", 512),
                     section.left(25)});
    }
    return rows;
}

QString OfferHtml(const QList<UpdateOfferRow> &rows, bool folderSource)
{
    QString text;
    if (rows.isEmpty()) {
        text = folderSource ? QStringLiteral("Der Datenträger bzw. das Aktualisierungspaket enthält keine\r\n"
                                             "Komponenten, die neuer sind, als die aktuell installierten.")
                            : QStringLiteral("Online sind zur Zeit keine Aktualisierungen für Ihr System vorhanden.");
    }
    for (const UpdateOfferRow &row : rows) {
        // Name, version and description go into the page as they stand, so HTML inside adesc is
        // rendered.
        text += QStringLiteral("<b>") + row.aname + QStringLiteral("&nbsp;") + row.averdisp +
                QStringLiteral("</b><br>") + row.adesc + QStringLiteral("<br><br>");
    }
    return QStringLiteral("<html><font face=helvetica size=2>") + text + QStringLiteral("</font></html>");
}
