#include "DialogBackupPrompts.h"

#include "TimportData.h"

#include <QFileDialog>

DialogBackupPrompts::~DialogBackupPrompts() = default;

QString DialogBackupPrompts::saveFile(QWidget *parent, const QString &startDir)
{
    QFileDialog dialog(parent, QStringLiteral("Datenbestand extern speichern"), startDir,
                       QStringLiteral("Ruvo Zunderfelddatei (*.zdb)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("zdb"));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString DialogBackupPrompts::openFile(QWidget *parent, const QString &startDir)
{
    QFileDialog dialog(parent, QStringLiteral("Einträge von extern einspielen"), startDir,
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
