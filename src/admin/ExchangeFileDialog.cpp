/*
 * Builds the two file-dialog requests of the Excel exchange, both with the default suffix xls, and
 * turns an exception into the text of an error box.
 */
#include "ExchangeFileDialog.h"

#include "platform/AppException.h"

FileDialogRequest FileDialogRequest::saveXls(const QString &title)
{
    return {Mode::Save, title, QStringLiteral("Excel-Dateien (*.xls)"), QStringLiteral("xls")};
}

FileDialogRequest FileDialogRequest::openWorkbook(const QString &title)
{
    return {Mode::Open, title, QStringLiteral("Excel-Dateien (*.xls *.xlsx)"), QStringLiteral("xls")};
}

ExchangeFileDialog::~ExchangeFileDialog() = default;

QString exchangeErrorText(const std::exception &error)
{
    // Own exceptions give their message; any other exception gives what(), read in the local 8-bit
    // encoding.
    if (const auto *own = dynamic_cast<const AppException *>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}
