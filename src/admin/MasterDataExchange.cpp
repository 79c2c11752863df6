/*
 * Builds the master-data template workbook and drives the import of a filled-in sheet into table
 * student. Both handlers ask for a file through the dialog, connect the main database and report
 * through ShowError or ShowInfo. TemplateColumns reads the column names of student through the
 * shared statement query1, and the same list both heads the template and is handed to
 * MasterDataImport for validation and insertion, so template and import agree on the columns. The
 * import validates every row before it inserts any, then normalises sex and demok across the whole
 * table and calls the reload callback only on success.
 */
#include "MasterDataExchange.h"

#include "ExchangeFileDialog.h"
#include "MasterDataImport.h"
#include "foundation/Messages.h"
#include "foundation/SaveTarget.h"
#include "foundation/Tdmod.h"
#include "platform/workbook/XlsWriter.h"

#include <QHash>

namespace {

// Fill colour of the header row on both sheets of the template.
constexpr QRgb kLightYellow = 0xFFFF99;

// After an error the main database is disconnected; an error of that is of no interest then.
void disconnectQuietly(Tdmod &dmod)
{
    // Any error of the disconnect is swallowed, so the caller still reports the original error.
    try {
        dmod.DB.disconnect();
    } catch (...) {
    }
}

} // namespace

QString ColumnLetter(int n)
{
    // cellReference(1, n) gives the A1 reference of row 1, for example "AA1" for n 27; chopping
    // its trailing "1" leaves the letters.
    return cellReference(1, n).chopped(1);
}

QStringList TemplateColumns(Tdmod &dmod)
{
    SqliteStatement &query = dmod.query1;
    // query1 is shared; it is closed before new SQL is set and closed again afterwards, so the
    // next user finds it closed.
    query.close();
    // Only the column list of the result is used and no row is read, so whether a child with id 0
    // exists makes no difference.
    query.setSql(QStringLiteral("select * from student where id=0"));
    query.open();
    QStringList columns;
    for (int i = 0; i < query.columnCount(); ++i) {
        const QString name = query.columnName(i).toUpper();
        // Names are compared upper-cased, so the filter ignores case; "contains" also drops names
        // such as BIRTHDATE or STATUS2.
        if (name == QLatin1String("ID") || name == QLatin1String("GUID") || name.contains(QLatin1String("TEST")) ||
            name.contains(QLatin1String("STATUS")) || name.contains(QLatin1String("DATE")))
            continue;
        columns << name;
    }
    query.close();
    return columns;
}

QString LegendText(const QString &column)
{
    // Built once; its keys are the upper-cased names that TemplateColumns yields. The star marks
    // the columns that validate() insists on: VOR, NACH, GEB and SEX.
    static const QHash<QString, QString> legend = {
        {QStringLiteral("VOR"), QStringLiteral("Vorname*")},
        {QStringLiteral("NACH"), QStringLiteral("Nachname*")},
        {QStringLiteral("GEB"), QStringLiteral("Geburtsdatum (DD.MM.YYYY)*")},
        {QStringLiteral("SEX"), QStringLiteral("Geschlecht (M/W)*")},
        {QStringLiteral("KIGA"), QStringLiteral("Kindergarten (J/N) ")},
        {QStringLiteral("KIGABEZ"), QStringLiteral("Bezeichnung Kindergarten ")},
        {QStringLiteral("KIGASEIT"), QStringLiteral("Kindergarten seit [nn] Monaten ")},
        {QStringLiteral("SCHULE"), QStringLiteral("Bezeichnung Schule ")},
        {QStringLiteral("GEBLAND"), QStringLiteral("Geburtsland Kind ")},
        {QStringLiteral("GEBLANDMU"), QStringLiteral("Geburtsland Mutter ")},
        {QStringLiteral("GEBLANDVA"), QStringLiteral("Geburtsland Vater ")},
        {QStringLiteral("ANDERESPRA"), QStringLiteral("Es werden andere Sprachen als Deutsch gesprochen (J/N) ")},
        {QStringLiteral("SPRAVA"), QStringLiteral("Kind spricht mit Vater meist ... ")},
        {QStringLiteral("SPRAMU"), QStringLiteral("Kind spricht mit Muter meist ... ")},
        {QStringLiteral("SPRABEST"), QStringLiteral("Kind spricht am besten ... ")},
        {QStringLiteral("WARFOERD"), QStringLiteral("Kind war in einer Sprachförderungsgruppe (J/N) ")},
        {QStringLiteral("FOERDSEIT"), QStringLiteral("Sprachförderungsgruppe seit [n] Monaten")},
        {QStringLiteral("NOTIZEN"), QStringLiteral("Sonstige Bemerkungen ")},
        {QStringLiteral("KURSNUMMER"), QStringLiteral("Kursnummer Sprachförderungsgruppe ")},
        {QStringLiteral("AKTZ"), QStringLiteral("Id.-Nummer des Kindes bei der Schule/Behörde ")},
    };
    // A column with no entry gets an empty text, which leaves its "Bedeutung" cell blank.
    return legend.value(column);
}

MasterDataExchange::MasterDataExchange(Tdmod &dmod, ExchangeFileDialog &dialog, std::function<void()> reloadChildren)
    : m_dmod(dmod), m_dialog(dialog), m_reloadChildren(std::move(reloadChildren))
{
}

void MasterDataExchange::writeTemplate(const QString &fileName)
{
    // Worked out first, so if it throws, the database is not connected and no workbook is built.
    const QString target = SaveTargetPath(fileName);
    m_dmod.DB.connect();
    XlsWorkbook workbook;
    XlsSheet &data = workbook.addSheet(QStringLiteral("Stammdaten"));
    const QStringList columns = TemplateColumns(m_dmod);
    // Row 1 holds the column names from column A onwards; the rows below are left for the user.
    for (int i = 0; i < columns.size(); ++i)
        data.setText(1, i + 1, columns[i]);
    if (!columns.isEmpty()) {
        // Spans row 1 up to the last header cell, for example "A1:T1" for 20 columns; skipped when
        // there are no columns, since there is then no header cell to format.
        const XlsRange header =
            XlsRange::fromA1(QStringLiteral("A1:") + ColumnLetter(int(columns.size())) + QLatin1Char('1'));
        data.setHorizontalAlignment(header, XlsAlign::Centre);
        data.setBold(header);
        data.setFillColor(header, kLightYellow);
    }
    data.autoFitColumns();

    XlsSheet &legend = workbook.addSheet(QStringLiteral("Legende"));
    legend.setText(1, 1, QStringLiteral("Spalte"));
    legend.setText(1, 2, QStringLiteral("Bedeutung"));
    // Legend rows start at row 2, one per column, in the same order as the data sheet.
    for (int i = 0; i < columns.size(); ++i) {
        legend.setText(i + 2, 1, columns[i]);
        legend.setText(i + 2, 2, LegendText(columns[i]));
    }
    const XlsRange legendHeader = XlsRange::fromA1(QStringLiteral("A1:B1"));
    legend.setBold(legendHeader);
    legend.setFillColor(legendHeader, kLightYellow);
    legend.autoFitColumns();
    // Written after the fitting, so it does not widen column A.
    legend.setText(int(columns.size()) + 2, 1, QStringLiteral("Spalten mit * müssen ausgefüllt werden!"));
    workbook.save(target);
}

void MasterDataExchange::btnExpStammVorlageClick()
{
    const QString fileName =
        m_dialog.chooseFile(FileDialogRequest::saveXls(QStringLiteral("Stammdaten-Vorlage speichern")));
    if (fileName.isEmpty())
        return;
    try {
        writeTemplate(fileName);
        // Inside the try, so an error of the disconnect is reported like a write error.
        m_dmod.DB.disconnect();
    } catch (const std::exception &e) {
        disconnectQuietly(m_dmod);
        ShowError(QStringLiteral("Beim Speichern ist ein Fehler aufgetreten:\r\n\n") + exchangeErrorText(e));
    }
}

void MasterDataExchange::btnImportStammClick()
{
    // Confirmation comes before the file dialog; declining leaves the database untouched.
    if (!AskYesNo(QStringLiteral("Bitte stellen Sie sicher, dass Sie die Daten im Format der exportierbaren Vorlage "
                                 "formatiert haben. Alle Felder müssen Textfelder sein.\r\n\nWollen Sie fortfahren?")))
        return;
    const QString fileName =
        m_dialog.chooseFile(FileDialogRequest::openWorkbook(QStringLiteral("Stammdaten einlesen")));
    if (fileName.isEmpty())
        return;
    try {
        // Connected first, because TemplateColumns and insert need the database.
        m_dmod.DB.connect();
        MasterDataImport import(m_dmod, fileName);
        const QStringList columns = TemplateColumns(m_dmod);
        const QString problem = import.validate(columns);
        // On any problem nothing is inserted, since insert runs only after this check.
        if (!problem.isEmpty()) {
            ShowError(problem + QStringLiteral("\r\n\nDer Import wurde nicht durchgeführt!"));
            return;
        }
        import.insert(columns);
        // Applies to every stored child, not only the imported ones; validate accepts m or w in
        // any case, while insert stores the text as typed.
        m_dmod.ExecSQL(QStringLiteral("update student set sex=upper(sex)"));
        m_dmod.ExecSQL(QStringLiteral("update student set demok='N' where demok<>'J'"));
    } catch (const std::exception &e) {
        disconnectQuietly(m_dmod);
        ShowError(QStringLiteral("Beim Laden ist ein Fehler aufgetreten:\r\n\n") + exchangeErrorText(e));
        return;
    }
    ShowInfo(QStringLiteral("Der Import wurde durchgeführt."));
    // Runs only after a successful import; an empty function is skipped.
    if (m_reloadChildren)
        m_reloadChildren();
}
