#pragma once

#include <QString>
#include <exception>

// The file dialogs of the Excel exchange, as a seam: the main window passes the real one, tests a fake
// that names the file.
struct FileDialogRequest
{
    enum class Mode
    {
        Save, // asks before overwriting, needs an existing folder
        Open  // the file must exist
    };
    Mode mode = Mode::Open;
    QString title;
    QString filter;        // Qt form, e.g. "Excel-Dateien (*.xls *.xlsx)"
    QString defaultSuffix; // without the dot

    // The two kinds the exchange uses: saving an XLS workbook, opening an XLS or XLSX workbook.
    static FileDialogRequest saveXls(const QString &title);
    static FileDialogRequest openWorkbook(const QString &title);
};

class ExchangeFileDialog
{
public:
    virtual ~ExchangeFileDialog();
    // The full name of the chosen file; empty when the user cancelled.
    virtual QString chooseFile(const FileDialogRequest &request) = 0;
};

// The message of an error for the exchange's error boxes: our own errors' German text, else what the
// library said.
QString exchangeErrorText(const std::exception &error);
