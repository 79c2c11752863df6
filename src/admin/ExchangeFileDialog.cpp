#include "ExchangeFileDialog.h"

#include "platform/AppException.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

FileDialogRequest FileDialogRequest::saveXls(const QString &title)
{
    return {Mode::Save, title, QStringLiteral("Excel-Dateien (*.xls)"), QStringLiteral("xls")};
}

FileDialogRequest FileDialogRequest::openWorkbook(const QString &title)
{
    return {Mode::Open, title, QStringLiteral("Excel-Dateien (*.xls *.xlsx)"), QStringLiteral("xls")};
}

ExchangeFileDialog::~ExchangeFileDialog() = default;

QString QtExchangeFileDialog::desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return !desktop.isEmpty() && QDir(desktop).exists() ? desktop : QDir::homePath();
}

void QtExchangeFileDialog::configure(QFileDialog &dialog, const FileDialogRequest &request)
{
    const bool save = request.mode == FileDialogRequest::Mode::Save;
    dialog.setWindowTitle(request.title);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setDirectory(desktopFolder());
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
}

QString QtExchangeFileDialog::chooseFile(const FileDialogRequest &request)
{
    QFileDialog dialog(m_parent);
    configure(dialog, request);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().value(0));
}

QString exchangeErrorText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const AppException *>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}
