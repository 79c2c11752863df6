#pragma once

#include <QString>

class ExchangeFileDialog;
class IniFile;
class Tdmod;

// The results export: the master data and the test results of all children in one XLS workbook, one
// column per child, one row per data item, test part and counted step. The exchange page's button
// "Ergebnisexport" calls the handler with its check box "Initialen statt Namen".
class ResultsExport
{
public:
    ResultsExport(Tdmod &dmod, ExchangeFileDialog &dialog) : m_dmod(dmod), m_dialog(dialog) {}

    // Asks about demonstration entries and for the file, writes it and reports the outcome. An error
    // before the file is chosen is raised to the caller.
    void btnErgExpExcelClick(bool anonymous);

    // Writes the workbook where SaveTargetPath lets it; throws on any error. The enabled test variants are those of
    // ctx().testEnabled; the part files come from ctx().configFS.
    void writeExport(const QString &fileName, const IniFile &tests, bool withDemo, bool anonymous);

private:
    Tdmod &m_dmod;
    ExchangeFileDialog &m_dialog;
};

// The first letters of the first and the last name ("?" for an empty name), a to z upper-cased.
QString ChildInitials(const QString &vor, const QString &nach);
// A variant's title as the label of its block: without "Ruvo-Zunderfeld" (exact case), trimmed.
QString ExportTitle(const QString &title);
