#pragma once

#include <QDialog>

class QLineEdit;

// The start-up prompt for the access password.
class Tpwdlg final : public QDialog
{
    Q_OBJECT
public:
    explicit Tpwdlg(QWidget *parent = nullptr);
    ~Tpwdlg() override;

    QLineEdit *ed;
};
