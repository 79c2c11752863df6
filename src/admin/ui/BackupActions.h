#pragma once

#include "BackupPrompts.h"

#include <QString>
#include <functional>
#include <memory>

class QProgressBar;
class QWidget;
class Tdmod;

// What the backup and restore use of the main window's exchange page.
struct ExchangeWidgets
{
    QWidget *window = nullptr;        // owner of the dialogs
    QWidget *progressPanel = nullptr; // shown only during the work
    QProgressBar *pb = nullptr;
    std::function<void()> reloadChildren; // reloads the children list in its current order
};

// The buttons "Daten sichern" and "Einlesen" of the exchange page. Both report success and failure
// with their messages and never throw.
class BackupActions
{
public:
    // prompts: nullptr for the real dialogs.
    BackupActions(Tdmod &dmod, ExchangeWidgets widgets, std::unique_ptr<BackupPrompts> prompts = nullptr);
    ~BackupActions();

    // Asks for the target and writes the backup file.
    void SpeedButton3Click();
    // Asks for a backup file and restores from it what the restore dialog says.
    void SpeedButton4Click();

private:
    QString startDir() const;
    void rememberFolder(const QString &file);
    void reloadChildren() noexcept;

    Tdmod &m_dmod;
    ExchangeWidgets m_widgets;
    std::unique_ptr<BackupPrompts> m_prompts;
};
