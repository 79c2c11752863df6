/*
 * Implements the backup prompts with Qt dialogs: a save dialog and an open dialog, both filtered
 * to .zdb files, and the child chooser.
 */
#pragma once

#include "BackupPrompts.h"

// The real dialogs.
class DialogBackupPrompts final : public BackupPrompts
{
public:
    ~DialogBackupPrompts() override;
    QString saveFile(QWidget *parent, const QString &startDir) override;
    QString openFile(QWidget *parent, const QString &startDir) override;
    std::optional<RestoreChoice> chooseChildren(QWidget *parent, const QList<BackupChild> &children) override;
};
