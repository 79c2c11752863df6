#pragma once

#include "admin/BackupRestore.h"

#include <QList>
#include <QString>
#include <optional>

class QWidget;

// The dialogs of the backup and restore: the file dialogs and the restore dialog. Tests answer them.
class BackupPrompts
{
public:
    virtual ~BackupPrompts();
    // The chosen file; empty when cancelled.
    virtual QString saveFile(QWidget *parent, const QString &startDir) = 0;
    virtual QString openFile(QWidget *parent, const QString &startDir) = 0;
    // What to restore of the children; none when cancelled.
    virtual std::optional<RestoreChoice> chooseChildren(QWidget *parent, const QList<BackupChild> &children) = 0;
};
