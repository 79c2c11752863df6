/*
 * Runs a modal Qt file dialog set up from a FileDialogRequest and returns the chosen path, or an
 * empty string on cancel.
 */
#include "QtExchangeFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

QString QtExchangeFileDialog::desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The home folder is used when the desktop location is unknown or does not exist.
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
    // Saving accepts new file names; opening accepts only existing files.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
}

QString QtExchangeFileDialog::chooseFile(const FileDialogRequest &request)
{
    QFileDialog dialog(m_parent);
    configure(dialog, request);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string if no file is selected; separators are converted to the
    // platform's form.
    return QDir::toNativeSeparators(dialog.selectedFiles().value(0));
}
