#pragma once

#include <QString>
#include <QStringList>

class ExchangeFileDialog;
class Tdmod;
class WorkProgress;

// Writes a whole look-up list (schools or kindergartens) to an XLS workbook and replaces a list by the
// first column of an XLS or XLSX workbook. The main window's exchange page calls the two handlers with
// the index of its list choice cbbLists, whose entries are LookupListNames().
class LookupListExchange
{
public:
    // The progress, when given, is stepped once the list is emptied, so the window can repaint.
    LookupListExchange(Tdmod &dmod, ExchangeFileDialog &dialog, WorkProgress *progress = nullptr)
        : m_dmod(dmod), m_dialog(dialog), m_progress(progress)
    {
    }

    // "Export Liste": asks for the file, writes the list, reports success or the error.
    void btnTabExpExcelClick(int listIndex);
    // "Import Liste": asks for the file and for confirmation, replaces the list, reports.
    void btnTabImpExcelClick(int listIndex);

    // The work itself; both throw on any error. The export writes only where SaveTargetPath lets it.
    // The import reads the whole file before the list is touched and replaces the list in one
    // transaction.
    void exportList(int listIndex, const QString &fileName);
    void importList(int listIndex, const QString &fileName);

private:
    Tdmod &m_dmod;
    ExchangeFileDialog &m_dialog;
    WorkProgress *m_progress;
};

// The entries of the list choice, in its order: "Schulen", "Kindergärten".
QStringList LookupListNames();
// The table of a list index: 0 schule, 1 kiga, 2 country, 3 language, else empty.
QString GetListTableName(int index);
