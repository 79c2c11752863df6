#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class ExchangeFileDialog;
class Tdmod;

// The master-data template (an XLS workbook whose columns are the master-data columns of table
// student, with a legend) and the import of such a sheet, one new child per data row. The main
// window's exchange page calls the two handlers; reloadChildren reloads its children list in the
// current sort order after an import.
class MasterDataExchange
{
public:
    MasterDataExchange(Tdmod &dmod, ExchangeFileDialog &dialog, std::function<void()> reloadChildren = {});

    // "Vorlage exportieren": asks for the file and writes the template; only an error is reported.
    void btnExpStammVorlageClick();
    // "Import Stammdaten": asks for confirmation and the file, checks every row, then inserts.
    void btnImportStammClick();

    // Writes the template where SaveTargetPath lets it; throws on any error.
    void writeTemplate(const QString &fileName);

private:
    Tdmod &m_dmod;
    ExchangeFileDialog &m_dialog;
    std::function<void()> m_reloadChildren;
};

// Spreadsheet letters of the 1-based column n: 1 A, 26 Z, 27 AA, 702 ZZ; empty below 1.
QString ColumnLetter(int n);
// The master-data columns of table student in the table's order, upper-cased: every column but ID, GUID
// and the names that contain TEST, STATUS or DATE.
QStringList TemplateColumns(Tdmod &dmod);
// The meaning of a template column as the legend shows it; empty for one without.
QString LegendText(const QString &column);
