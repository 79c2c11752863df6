#include "DialogBackupPrompts.h"

#include "QtExchangeFileDialog.h"
#include "TimportData.h"

#include <QDir>
#include <QFileDialog>

namespace {

// A folder that does not exist would become the dialog's file name (its last part typed in as the
// name): the dialog then starts where the Excel dialogs start, with an empty name.
QString existingFolder(const QString &folder)
{
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QtExchangeFileDialog::desktopFolder();
}

} // namespace

DialogBackupPrompts::~DialogBackupPrompts() = default;

QString DialogBackupPrompts::saveFile(QWidget *parent, const QString &startDir)
{
    QFileDialog dialog(parent, QStringLiteral("Datenbestand extern speichern"), existingFolder(startDir),
                       QStringLiteral("Ruvo Zunderfelddatei (*.zdb)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("zdb"));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString DialogBackupPrompts::openFile(QWidget *parent, const QString &startDir)
{
    QFileDialog dialog(parent, QStringLiteral("Einträge von extern einspielen"), existingFolder(startDir),
                       QStringLiteral("Ruvo Zunderfelddateien (*.zdb)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

std::optional<RestoreChoice> DialogBackupPrompts::chooseChildren(QWidget *parent, const QList<BackupChild> &children)
{
    TimportData dialog(children, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}
