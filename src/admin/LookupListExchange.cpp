#include "LookupListExchange.h"

#include "ExchangeFileDialog.h"
#include "MasterDataImport.h"
#include "WorkProgress.h"
#include "foundation/Messages.h"
#include "foundation/SaveTarget.h"
#include "foundation/Tdmod.h"
#include "platform/AppException.h"
#include "platform/workbook/XlsWriter.h"

#include <QDir>

QStringList LookupListNames()
{
    return {QStringLiteral("Schulen"), QStringLiteral("Kindergärten")};
}

QString GetListTableName(int index)
{
    static const QStringList tables = {QStringLiteral("schule"), QStringLiteral("kiga"), QStringLiteral("country"),
                                       QStringLiteral("language")};
    return tables.value(index);
}

namespace {

// Only the fixed table names are ever spliced into the statements.
QString tableOf(int listIndex)
{
    const QString table = GetListTableName(listIndex);
    if (table.isEmpty())
        throw AppException(QStringLiteral("Keine Liste gewählt."));
    return table;
}

void closeQuietly(SqliteStatement &query)
{
    try {
        query.close();
    } catch (...) {
    }
}

} // namespace

void LookupListExchange::exportList(int listIndex, const QString &fileName)
{
    const QString table = tableOf(listIndex);
    const QString target = SaveTargetPath(fileName);
    m_dmod.DB.connect();
    XlsWorkbook workbook;
    XlsSheet &sheet = workbook.addSheet(QStringLiteral("Stammdaten"));
    SqliteStatement &query = m_dmod.query1;
    query.close();
    query.setSql(QStringLiteral("select decode from ") + table + QStringLiteral(" order by decode"));
    query.open();
    // An empty entry leaves its row empty.
    for (int row = 1; !query.eof(); query.next(), ++row) {
        const QString entry = query.text(0);
        if (!entry.isEmpty())
            sheet.setText(row, 1, entry);
    }
    query.close();
    sheet.autoFitColumns();
    workbook.save(target);
}

void LookupListExchange::importList(int listIndex, const QString &fileName)
{
    const QString table = tableOf(listIndex);
    m_dmod.DB.connect();
    const Worksheet sheet = readChosenWorkbook(fileName);
    // Every used row of column A, up to the last one.
    QStringList entries;
    const int lastRow = sheet.usedRange().lastRow;
    for (int row = 1; row <= lastRow; ++row) {
        const CellValue cell = sheet.cell(row, 1);
        if (cell.isEmpty())
            continue;
        const QString entry = cell.toText();
        // Refused before the list is touched: the entry would be stored with "?" in its place.
        const QString problem = unstorableCellProblem(entry, QStringLiteral("A"), row);
        if (!problem.isEmpty())
            throw AppException(problem);
        entries << entry;
    }

    // The list is emptied and refilled in one transaction, so a failure leaves the old list.
    SqliteConnection &db = m_dmod.DB;
    db.beginTransaction();
    // Every statement must still belong to this transaction: one that ended early (the connection
    // closed meanwhile) would let the rest be written as if the list were whole.
    const sqlite3 *const handle = db.handle();
    const auto stillOurs = [&db, handle] {
        if (db.handle() != handle || !db.inTransaction())
            throw AppException(QStringLiteral("Der Import wurde unterbrochen, die Liste ist nicht vollständig."));
    };
    try {
        m_dmod.ExecSQL(QStringLiteral("delete from ") + table);
        // The window may repaint here; its progress lets no click through in the middle of the transaction.
        if (m_progress)
            m_progress->step();
        stillOurs();
        // Every imported list begins with one empty entry.
        m_dmod.ExecSQL(QStringLiteral("insert into ") + table + QStringLiteral(" (decode) values ('')"));
        for (const QString &entry : std::as_const(entries)) {
            stillOurs();
            m_dmod.ExecSQL(QStringLiteral("insert into ") + table + QStringLiteral(" (decode) values (?)"), {entry});
        }
        stillOurs();
        db.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        if (db.inTransaction()) {
            try {
                db.rollback();
            } catch (...) {
            }
        }
        throw;
    }
}

void LookupListExchange::btnTabExpExcelClick(int listIndex)
{
    if (GetListTableName(listIndex).isEmpty())
        return;
    const QString fileName =
        m_dialog.chooseFile(FileDialogRequest::saveXls(QStringLiteral("Liste nach Excel speichern")));
    if (fileName.isEmpty())
        return;
    try {
        exportList(listIndex, fileName);
    } catch (const std::exception &e) {
        closeQuietly(m_dmod.query1);
        ShowError(QStringLiteral("Beim Speichern ist folgender Fehler aufgetreten: ") + exchangeErrorText(e));
        return;
    }
    ShowInfo(QStringLiteral("Export der Liste ") + LookupListNames().value(listIndex) + QStringLiteral(" nach ") +
             QDir::toNativeSeparators(fileName) + QStringLiteral(" wurde durchgeführt."));
}

void LookupListExchange::btnTabImpExcelClick(int listIndex)
{
    if (GetListTableName(listIndex).isEmpty())
        return;
    const QString fileName = m_dialog.chooseFile(FileDialogRequest::openWorkbook(QStringLiteral("Liste einlesen")));
    if (fileName.isEmpty())
        return;
    const QString listName = LookupListNames().value(listIndex);
    const QString shownName = QDir::toNativeSeparators(fileName);
    if (!AskYesNo(QStringLiteral("Die Liste \"") + listName + QStringLiteral("\" wird mit dem Inhalt von ") +
                  shownName + QStringLiteral(" überschrieben. Fortfahren?")))
        return;
    try {
        importList(listIndex, fileName);
    } catch (const std::exception &e) {
        closeQuietly(m_dmod.query1);
        ShowError(QStringLiteral("Beim Laden ist folgender Fehler aufgetreten: ") + exchangeErrorText(e));
        return;
    }
    ShowInfo(QStringLiteral("Import der Liste ") + listName + QStringLiteral(" aus ") + shownName +
             QStringLiteral(" wurde durchgeführt."));
}
