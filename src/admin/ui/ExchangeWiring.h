#pragma once

#include "BackupActions.h"
#include "admin/ExchangeFileDialog.h"

#include <QObject>

class TmainForm;
class Tdmod;

// Connects the buttons of the main window's import and export page to the backup, restore and
// workbook exchange. Lives as long as the main window.
class ExchangeWiring final : public QObject
{
    Q_OBJECT

public:
    ExchangeWiring(Tdmod &dmod, TmainForm &mainForm, std::unique_ptr<ExchangeFileDialog> dialogs = nullptr,
                   std::unique_ptr<BackupPrompts> backupPrompts = nullptr);
    ~ExchangeWiring() override;

private:
    void reloadChildren();

    Tdmod &m_dmod;
    TmainForm &m_mainForm;
    std::unique_ptr<ExchangeFileDialog> m_dialogs;
    BackupActions m_backup;
};
