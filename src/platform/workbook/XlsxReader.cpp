/*
 * Reads an XLSX workbook held in memory. The constructor opens the zip container, follows the
 * package relationships to the workbook part, loads the shared strings and cell formats that the
 * workbook links, and lists the sheets with their parts. A sheet is parsed only when sheet() asks
 * for it, and each call streams its XML part again into a new Worksheet. A cell's value takes its
 * type from the cell's t attribute; a plain number becomes a date when its cell format is a date
 * format, with the workbook's 1904 flag choosing the epoch. Damage that is detected goes through
 * fail() as a WorkbookError naming the file.
 */
#include "XlsxReader.h"

#include "platform/workbook/WorkbookDates.h"
#include "platform/ZipArchive.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QXmlStreamReader>

namespace {

// The sheet limits of the format; 16384 is the column "XFD".
constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;

// "B12" -> (12, 2); (0, 0) when the text is no cell reference within the format's limits.
std::pair<int, int> parseCellRef(QStringView ref)
{
    qint64 column = 0;
    qsizetype i = 0;
    // Only ASCII letters count, read as base 26 with A=1: "AB" gives 1*26+2 = 28. A non-ASCII
    // letter ends the run, and then the row text no longer parses.
    for (; i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128; ++i) {
        column = column * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        // Checking on every letter keeps a long run of letters from overflowing before the limit
        // is tested.
        if (column > kMaxColumn)
            return {0, 0};
    }
    bool ok = false;
    const int row = ref.mid(i).toInt(&ok);
    // A reference with no letters ("12"), no row ("B") or a row outside 1..kMaxRow fails as a
    // whole.
    if (i == 0 || !ok || row < 1 || row > kMaxRow)
        return {0, 0};
    return {row, int(column)};
}

// The text of an element, read up to its end: the <t> elements inside it, phonetic runs left out.
QString readRichText(QXmlStreamReader &xml)
{
    QString text;
    // The caller stands on the container's start element (si or is), so depth 1 means inside it,
    // and the loop ends at the container's own end element.
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0) {
                // readElementText consumes the <t> up to its end element, which the loop then
                // never sees, so the depth is taken back here.
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            break;
        default:
            break;
        }
    }
    return text;
}

// Directory part of a zip path, with a trailing "/" (empty at the top).
QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    // "xl/workbook.xml" gives "xl/", and "workbook.xml" gives "".
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target relative to the folder of the part that names it; "/" starts at the top.
QString resolveTarget(const QString &folder, const QString &target)
{
    QStringList parts;
    // With folder "xl/": "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml",
    // "../docProps/app.xml" gives "docProps/app.xml", and "/xl/styles.xml" gives "xl/styles.xml".
    // Results never start with "/". Empty segments are dropped.
    const QString joined = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folder + target;
    for (const QString &p : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("..")) {
            // Above the top stays at the top.
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

// One relationship: its type URI, and its target already resolved to a path in the archive.
struct Relationship
{
    QString type;
    QString target;
};

class XlsxReader final : public WorkbookReader
{
public:
    XlsxReader(const QString &path, QByteArray content) : m_path(path)
    {
        try {
            m_zip = std::make_unique<ZipArchive>(path, ZipArchive::Content{std::move(content)},
                                                 ZipArchive::kWorkbookLimits);
        } catch (const ArchiveError &e) {
            // The archive's own sentence says why (too large, or no zip at all).
            throw WorkbookError(
                QStringLiteral("Die Datei %1 ist keine lesbare Excel-Arbeitsmappe: %2").arg(path, e.message()));
        }
        // Without a package relationship of type officeDocument, the usual path is assumed.
        QString workbookPart = QStringLiteral("xl/workbook.xml");
        for (const Relationship &rel : relationships(QString(), QStringLiteral("_rels/.rels")))
            if (rel.type.endsWith(QLatin1String("/officeDocument")))
                workbookPart = rel.target;
        const QString folder = folderOf(workbookPart);
        // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
        const QString relsPart =
            folder + QStringLiteral("_rels/") + workbookPart.mid(folder.size()) + QStringLiteral(".rels");
        const QHash<QString, Relationship> rels = relationshipsById(folder, relsPart);
        for (const Relationship &rel : rels) {
            // Types are matched by their ending, so the namespace in front of it does not matter.
            if (rel.type.endsWith(QLatin1String("/sharedStrings")))
                readSharedStrings(rel.target);
            else if (rel.type.endsWith(QLatin1String("/styles")))
                readStyles(rel.target);
        }
        // The strings and formats must be loaded before any sheet is read, because readCell looks
        // cells up in both. readWorkbook needs rels to turn each sheet's relationship id into its
        // part.
        readWorkbook(workbookPart, rels);
    }

    int sheetCount() const override { return int(m_sheets.size()); }
    QString sheetName(int index) const override
    {
        // Unlike sheet(), an index out of range gives an empty name and no error.
        return index >= 0 && index < sheetCount() ? m_sheets[index].name : QString();
    }

    Worksheet sheet(int index) override
    {
        if (index < 0 || index >= sheetCount())
            throw WorkbookError(QStringLiteral("Die Arbeitsmappe %1 hat kein Blatt %2.").arg(m_path).arg(index + 1));
        Worksheet sheet(m_sheets[index].name);
        QXmlStreamReader xml(part(m_sheets[index].part, true));
        // Rows and cells count only inside <sheetData>.
        bool inData = false;
        int row = 0;
        int column = 0;
        int cells = 0;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("sheetData"))
                inData = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("sheetData")) {
                inData = true;
            } else if (inData && xml.name() == QLatin1String("row")) {
                // Rows and cells without a reference follow the one before.
                const int r = xml.attributes().value(QLatin1String("r")).toInt();
                row = r > 0 ? r : row + 1;
                // A cell without a reference in a new row lands in column 1.
                column = 0;
            } else if (inData && xml.name() == QLatin1String("c")) {
                const auto [r, c] = parseCellRef(xml.attributes().value(QLatin1String("r")));
                // Example: in <row r="5"><c r="C5"/><c/></row>, the second cell gets column 4 and
                // row 5. The row variable follows only the <row> elements, not the cell
                // references.
                column = c > 0 ? c : column + 1;
                const int cellRow = r > 0 ? r : row;
                const CellValue value = readCell(xml, m_sheets[index].name, cellRow, column);
                // Every <c> counts, including cells that lie outside the limits and are dropped
                // below.
                if (++cells > kMaxSheetCells)
                    fail(tooManyCellsReason(m_sheets[index].name));
                // Rows counted on past kMaxRow, or a reference past the limits, are left out
                // without an error.
                if (cellRow >= 1 && cellRow <= kMaxRow && column <= kMaxColumn)
                    sheet.setCell(cellRow, column, value);
            }
        }
        // On an XML error atEnd() turns true and the loop stops; only this check tells that apart
        // from a part read to its end.
        checkXml(xml, m_sheets[index].part);
        return sheet;
    }

private:
    struct SheetEntry
    {
        QString name;
        QString part;
    };

    // Every reason given here ends up inside one sentence that names the file.
    [[noreturn]] void fail(const QString &reason) const
    {
        throw WorkbookError(
            QStringLiteral("Die Datei %1 ist keine lesbare Excel-Arbeitsmappe (%2).").arg(m_path, reason));
    }

    void checkXml(const QXmlStreamReader &xml, const QString &partName) const
    {
        // A part cut off in the middle gets its own reason; any other XML error is reported with
        // the reader's line number.
        if (xml.hasError())
            fail(xml.error() == QXmlStreamReader::PrematureEndOfDocumentError
                     ? QStringLiteral("der Teil %1 bricht mitten im Text ab").arg(partName)
                     : QStringLiteral("der Teil %1 ist kein gültiges XML (Zeile %2)")
                           .arg(partName)
                           .arg(xml.lineNumber()));
    }

    QByteArray part(const QString &name, bool required) const
    {
        const qsizetype index = m_zip->find(name);
        if (index < 0) {
            // An optional part that is absent reads as an empty array, just like a part that is
            // present but empty.
            if (required)
                fail(QStringLiteral("der Teil %1 fehlt").arg(name));
            return QByteArray();
        }
        try {
            // An error reading the entry becomes "damaged" through fail(), which never returns, so
            // the catch needs no return.
            return m_zip->read(index);
        } catch (const ArchiveError &) {
            // A workbook carries no password: whatever the archive found wrong, the part is damaged.
            fail(QStringLiteral("der Teil %1 ist beschädigt").arg(name));
        }
    }

    QList<Relationship> relationships(const QString &folder, const QString &relsPart) const
    {
        return relationshipsById(folder, relsPart).values();
    }

    // The relationships of a part; targets resolved against the folder of that part.
    QHash<QString, Relationship> relationshipsById(const QString &folder, const QString &relsPart) const
    {
        QHash<QString, Relationship> rels;
        const QByteArray data = part(relsPart, false);
        // A missing relationships part means no relationships, not an error.
        if (data.isEmpty())
            return rels;
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship"))
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            // External targets point outside the package, so they have no part to read.
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            // A repeated Id replaces the earlier entry.
            rels.insert(a.value(QLatin1String("Id")).toString(),
                        {a.value(QLatin1String("Type")).toString(),
                         resolveTarget(folder, a.value(QLatin1String("Target")).toString())});
        }
        checkXml(xml, relsPart);
        return rels;
    }

    void readWorkbook(const QString &workbookPart, const QHash<QString, Relationship> &rels)
    {
        QXmlStreamReader xml(part(workbookPart, true));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == QLatin1String("workbookPr")) {
                const auto v = a.value(QLatin1String("date1904"));
                // Any other value, or no attribute, keeps the 1900 epoch.
                m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                // The relationship id is the attribute "id" of the relationships namespace (transitional
                // or strict), whatever its prefix.
                QString id;
                // Requiring a namespace leaves out any plain "id" attribute, and sheetId has
                // another name.
                for (const QXmlStreamAttribute &attr : a)
                    if (attr.name() == QLatin1String("id") && !attr.namespaceUri().isEmpty())
                        id = attr.value().toString();
                const auto rel = rels.constFind(id);
                if (rel == rels.constEnd())
                    fail(QStringLiteral("das Blatt %1 hat keinen Inhalt").arg(a.value(QLatin1String("name"))));
                // The sheets keep the workbook's order, which gives each sheet its index for
                // sheet() and sheetName().
                m_sheets.append({a.value(QLatin1String("name")).toString(), rel->target});
            }
        }
        checkXml(xml, workbookPart);
    }

    void readSharedStrings(const QString &partName)
    {
        QXmlStreamReader xml(part(partName, true));
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
                m_strings.append(readRichText(xml));
        }
        checkXml(xml, partName);
        m_strings.squeeze();
    }

    void readStyles(const QString &partName)
    {
        QXmlStreamReader xml(part(partName, true));
        QHash<int, QString> codes;
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            // Custom format codes by id. They are only known to the xf entries that come after
            // them in the part.
            if (xml.name() == QLatin1String("numFmt"))
                codes.insert(a.value(QLatin1String("numFmtId")).toInt(),
                             a.value(QLatin1String("formatCode")).toString());
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                // For a built-in id without a numFmt entry, isDateFormat gets an empty code.
                m_dateStyles << isDateFormat(id, codes.value(id));
            }
        }
        checkXml(xml, partName);
    }

    // Reads a <c> element to its end; row and column say where it stands in the sheet.
    CellValue readCell(QXmlStreamReader &xml, const QString &sheet, int row, int column)
    {
        const QXmlStreamAttributes a = xml.attributes();
        const QString type = a.value(QLatin1String("t")).toString();
        // A cell without s uses format 0.
        const int style = a.value(QLatin1String("s")).toInt();
        QString raw;
        bool hasValue = false;
        // This reads the children up to </c>, so the caller continues after the cell. A formula
        // <f> is skipped, leaving the cached value in <v>. If both <v> and <is> are there, the
        // later one counts.
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("v")) {
                raw = xml.readElementText();
                hasValue = true;
            } else if (xml.name() == QLatin1String("is")) {
                raw = readRichText(xml);
                hasValue = true;
            } else {
                xml.skipCurrentElement();
            }
        }
        if (!hasValue)
            return CellValue();
        if (type == QLatin1String("s")) {
            // A text that is not there is damage, not an empty cell: the sheet would be read without it.
            bool ok = false;
            const qint64 index = raw.trimmed().toLongLong(&ok);
            // The index must parse and lie within the table: with 10 strings, "10" fails and "9"
            // is the last that holds.
            if (!ok || index < 0 || index >= m_strings.size())
                fail(missingSharedStringReason(sheet, row, column, raw.trimmed()));
            return CellValue::ofText(m_strings.at(qsizetype(index)));
        }
        if (type == QLatin1String("str") || type == QLatin1String("inlineStr"))
            return CellValue::ofText(raw);
        if (type == QLatin1String("b"))
            return CellValue::ofBool(raw.trimmed() == QLatin1String("1"));
        if (type == QLatin1String("d")) {
            const QDateTime dt = QDateTime::fromString(raw.trimmed(), Qt::ISODate);
            // A "d" value that is not ISO 8601 is kept as text.
            return dt.isValid() ? CellValue::ofDate(dt) : CellValue::ofText(raw);
        }
        if (type == QLatin1String("e"))
            return CellValue(); // an error value reads as an empty cell
        bool ok = false;
        const double number = raw.trimmed().toDouble(&ok);
        // An empty or non-numeric value reads as an empty cell.
        if (!ok)
            return CellValue();
        // Example: s="3" with m_dateStyles[3] true turns v "45000" into fromSerial(45000,
        // m_date1904). An invalid result keeps the number.
        if (style >= 0 && style < m_dateStyles.size() && m_dateStyles[style]) {
            const QDateTime dt = fromSerial(number, m_date1904);
            if (dt.isValid())
                return CellValue::ofDate(dt);
        }
        return CellValue::ofNumber(number);
    }

    QString m_path;
    std::unique_ptr<ZipArchive> m_zip;
    QList<SheetEntry> m_sheets;
    StringTable m_strings;
    // Indexed by a cell's s attribute, in the order of <cellXfs>.
    QList<bool> m_dateStyles; // per cell format: shows a date or time
    // Set from workbookPr; chooses the epoch of date serials.
    bool m_date1904 = false;
};

} // namespace

std::unique_ptr<WorkbookReader> openXlsx(const QString &name, QByteArray content)
{
    // The constructor reads the container, the workbook, the strings and the styles at once, so
    // damage in any of them throws here. Damage in a sheet throws only from sheet().
    return std::make_unique<XlsxReader>(name, std::move(content));
}
