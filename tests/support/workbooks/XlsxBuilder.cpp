/*
 * Assembles a minimal SpreadsheetML package in memory and writes it with libzip. The builder
 * methods only record state: sheets in call order, each with optional raw sheetData XML and a
 * row-keyed map of cell XML, a deduplicated shared-string list, a list of cell formats, the 1904
 * flag and the workbook folder. save() turns that state into every part of the package
 * (relationships, content types, workbook, worksheets, shared strings, styles) and zips them in
 * one go. Calls may therefore come in any order before save(), and cells always go into the sheet
 * started last.
 */
#include "XlsxBuilder.h"

#include <QFile>
#include <QRegularExpression>
#include <stdexcept>
#include <zip.h>

namespace {

// Escapes the characters that are special in XML text and in double-quoted attributes, which are
// the only places its results go here.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Takes the row number from the reference's trailing digits: "B12" gives 12. A reference without
// trailing digits gives 0, because the empty capture converts to 0.
int rowOf(const QString &ref)
{
    static const QRegularExpression digits(QStringLiteral("\\d+$"));
    return digits.match(ref).captured().toInt();
}

const char *kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char *kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char *kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

} // namespace

XlsxBuilder &XlsxBuilder::sheet(const QString &name)
{
    m_sheets.append({name, QString(), {}});
    return *this;
}

// Files a cell's finished XML under its row and starts a sheet named Tabelle1 when there is none
// yet. The map writes rows in ascending order. Cells within one row keep their call order, so
// callers must add them left to right.
XlsxBuilder &XlsxBuilder::cell(const QString &ref, const QString &xml)
{
    if (m_sheets.isEmpty())
        sheet(QStringLiteral("Tabelle1"));
    m_sheets.last().cells[rowOf(ref)] << xml;
    return *this;
}

XlsxBuilder &XlsxBuilder::text(const QString &ref, const QString &text)
{
    qsizetype index = m_strings.indexOf(text);
    if (index < 0) {
        index = m_strings.size();
        m_strings << text;
    }
    return cell(ref, QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ref).arg(index));
}

// The text stays inside the cell and never enters the shared-string list.
XlsxBuilder &XlsxBuilder::inlineText(const QString &ref, const QString &text)
{
    return cell(ref, QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(ref, escaped(text)));
}

// Seventeen significant digits let every double read back as the same value; a cell without a t
// attribute is a number.
XlsxBuilder &XlsxBuilder::number(const QString &ref, double value)
{
    return cell(ref, QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, QString::number(value, 'g', 17)));
}

// Truth values are written as 1 or 0 under type b.
XlsxBuilder &XlsxBuilder::boolean(const QString &ref, bool value)
{
    return cell(ref, QStringLiteral("<c r=\"%1\" t=\"b\"><v>%2</v></c>").arg(ref).arg(value ? 1 : 0));
}

// Appends one cell format and returns its index in cellXfs. Index 0 is the default entry that
// save() writes first, so the first call returns 1. An empty code takes builtIn; otherwise the id
// is 164 plus the number of formats already recorded, built-in ones included. For example,
// date(A1, 45000) records (14, "") as style 1, then formatted(B1, 1.5, "0.00") records (165,
// "0.00") as style 2. Every call adds an entry, even for a code seen before.
int XlsxBuilder::styleFor(const QString &code, int builtIn)
{
    // Custom codes get ids from 164 on, as spreadsheet programs number them.
    const int id = code.isEmpty() ? builtIn : 164 + int(m_formats.size());
    m_formats.append({id, code});
    return int(m_formats.size()); // format 0 is the default one
}

// The serial is written like a number; only the style marks the cell as a date.
XlsxBuilder &XlsxBuilder::date(const QString &ref, double serial, const QString &customFormat)
{
    const int style = styleFor(customFormat, 14);
    return cell(ref, QStringLiteral("<c r=\"%1\" s=\"%2\"><v>%3</v></c>").arg(ref).arg(style).arg(serial, 0, 'g', 17));
}

XlsxBuilder &XlsxBuilder::formatted(const QString &ref, double value, const QString &customFormat)
{
    // Built-in id 0 applies only when customFormat is empty and then gives a plain general style.
    const int style = styleFor(customFormat, 0);
    return cell(ref, QStringLiteral("<c r=\"%1\" s=\"%2\"><v>%3</v></c>").arg(ref).arg(style).arg(value, 0, 'g', 17));
}

// Cells added after this also land in this sheet, as rows that follow the raw XML.
XlsxBuilder &XlsxBuilder::rawSheet(const QString &name, const QString &sheetDataXml)
{
    m_sheets.append({name, sheetDataXml, {}});
    return *this;
}

XlsxBuilder &XlsxBuilder::date1904(bool on)
{
    m_date1904 = on;
    return *this;
}

XlsxBuilder &XlsxBuilder::workbookFolder(const QString &folder)
{
    m_folder = folder;
    return *this;
}

void XlsxBuilder::save(const QString &path) const
{
    QList<std::pair<QString, QByteArray>> parts;
    const auto add = [&parts](const QString &name, const QString &xml) {
        parts.append({name, QByteArray(kHeader) + xml.toUtf8()});
    };
    // The root relationship is the only link from the package to the workbook, so a workbook moved
    // by workbookFolder() is still found.
    const QString wb = m_folder + QStringLiteral("/workbook.xml");
    add(QStringLiteral("_rels/.rels"),
        QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"%1/officeDocument\" Target=\"%2\"/></Relationships>")
            .arg(QLatin1String(kRel), wb));

    // The ids rIdS and rIdT cannot clash with the numbered sheet ids rId1, rId2 and so on. The
    // styles target is given from the package root, while the shared-strings target is relative to
    // the workbook.
    QString rels =
        QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rIdS\" Type=\"%1/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                       "<Relationship Id=\"rIdT\" Type=\"%1/styles\" Target=\"/%2/styles.xml\"/>")
            .arg(QLatin1String(kRel), m_folder);
    QString sheets;
    for (qsizetype i = 0; i < m_sheets.size(); ++i) {
        // Parts are numbered backwards, so only the workbook's list gives the order.
        const QString part = QStringLiteral("worksheets/sheet%1.xml").arg(m_sheets.size() - i);
        // Relationship rId<i+1> and sheetId i+1 follow call order. With three sheets, the first
        // sheet is rId1 and points to sheet3.xml.
        rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/worksheet\" Target=\"%3\"/>")
                    .arg(i + 1)
                    .arg(QLatin1String(kRel), part);
        sheets += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>")
                      .arg(escaped(m_sheets[i].name))
                      .arg(i + 1);
        // The raw XML comes first, then the recorded rows in ascending row order.
        QString data = m_sheets[i].raw;
        for (const auto &[row, cells] : m_sheets[i].cells)
            data += QStringLiteral("<row r=\"%1\">%2</row>").arg(row).arg(cells.join(QString()));
        add(m_folder + QLatin1Char('/') + part,
            QStringLiteral("<worksheet xmlns=\"%1\" xmlns:r=\"%2\"><sheetPr/><sheetData>%3</sheetData></worksheet>")
                .arg(QLatin1String(kMain), QLatin1String(kRel), data));
    }
    rels += QStringLiteral("</Relationships>");
    // Content types as spreadsheet programs want them to recognise the package.
    const QString ml = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.");
    QString types = QStringLiteral(
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>");
    const auto override = [&types](const QString &part, const QString &type) {
        types += QStringLiteral("<Override PartName=\"/%1\" ContentType=\"%2\"/>").arg(part, type);
    };
    override(wb, ml + QStringLiteral("sheet.main+xml"));
    override(m_folder + QStringLiteral("/sharedStrings.xml"), ml + QStringLiteral("sharedStrings+xml"));
    override(m_folder + QStringLiteral("/styles.xml"), ml + QStringLiteral("styles+xml"));
    // Numbers 1 to N name the same set of parts as the backwards numbering above, only in another
    // order.
    for (qsizetype i = 0; i < m_sheets.size(); ++i)
        override(m_folder + QStringLiteral("/worksheets/sheet%1.xml").arg(i + 1), ml + QStringLiteral("worksheet+xml"));
    add(QStringLiteral("[Content_Types].xml"), types + QStringLiteral("</Types>"));
    add(m_folder + QStringLiteral("/_rels/workbook.xml.rels"), rels);
    add(wb, QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"%2\"><workbookPr%3/><sheets>%4</sheets></workbook>")
                .arg(QLatin1String(kMain), QLatin1String(kRel),
                     m_date1904 ? QStringLiteral(" date1904=\"1\"") : QString(), sheets));

    QString strings;
    for (const QString &s : m_strings)
        strings += QStringLiteral("<si><t xml:space=\"preserve\">%1</t></si>").arg(escaped(s));
    add(m_folder + QStringLiteral("/sharedStrings.xml"),
        QStringLiteral("<sst xmlns=\"%1\" count=\"%2\" uniqueCount=\"%2\">%3</sst>")
            .arg(QLatin1String(kMain))
            .arg(m_strings.size())
            .arg(strings));

    QString numFmts;
    QString xfs = QStringLiteral("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>");
    // Each recorded format becomes one cellXfs entry after the default one, which keeps the
    // indexes that styleFor() returned. Only custom codes need a numFmt declaration.
    for (const auto &[id, code] : m_formats) {
        if (!code.isEmpty())
            numFmts += QStringLiteral("<numFmt numFmtId=\"%1\" formatCode=\"%2\"/>").arg(id).arg(escaped(code));
        xfs += QStringLiteral("<xf numFmtId=\"%1\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                              "applyNumberFormat=\"1\"/>")
                   .arg(id);
    }
    // A cell style format list before the cell formats: its entries must not count as cell formats.
    add(m_folder + QStringLiteral("/styles.xml"),
        QStringLiteral(
            "<styleSheet xmlns=\"%1\"><numFmts>%2</numFmts><fonts count=\"1\"><font><sz val=\"10\"/>"
            "<name val=\"Arial\"/></font></fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/>"
            "</fill><fill><patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border/>"
            "</borders><cellStyleXfs><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
            "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
            "<cellXfs>%3</cellXfs></styleSheet>")
            .arg(QLatin1String(kMain), numFmts, xfs));

    int error = 0;
    // ZIP_TRUNCATE replaces any file that already exists at path.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw std::runtime_error("cannot create " + path.toStdString());
    for (const auto &[name, data] : parts) {
        // libzip reads the buffers when the archive is closed; the list outlives that.
        zip_source_t *src = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        // When the add fails, the source is freed here because libzip takes it over only on
        // success. The archive is then discarded, so no partial file is written.
        if (!src || zip_file_add(zip, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(zip);
            throw std::runtime_error("cannot add " + name.toStdString());
        }
    }
    // zip_close writes all parts. When it fails the handle is still open and has to be discarded.
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}
