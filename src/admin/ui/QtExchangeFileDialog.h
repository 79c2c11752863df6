#pragma once

#include "admin/ExchangeFileDialog.h"

class QFileDialog;
class QWidget;

// The modal Qt file dialog, starting in the user's desktop folder.
class QtExchangeFileDialog final : public ExchangeFileDialog
{
public:
    explicit QtExchangeFileDialog(QWidget *parent = nullptr) : m_parent(parent) {}
    QString chooseFile(const FileDialogRequest &request) override;

    // Sets up the dialog as the request says (the part that tests look at).
    static void configure(QFileDialog &dialog, const FileDialogRequest &request);
    // The user's desktop folder; the home folder when there is none.
    static QString desktopFolder();

private:
    QWidget *m_parent;
};
