#pragma once

#include "admin/BackupRestore.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

// The restore dialog: lists the children of a backup file and asks whether they replace the whole
// data set or only the ticked ones are added. OK stays disabled until an option is chosen.
class TimportData final : public QDialog
{
    Q_OBJECT
public:
    explicit TimportData(const QList<BackupChild> &children, QWidget *parent = nullptr);
    ~TimportData() override;

    RestoreChoice choice() const;

    void rbClick();
    // A click into the list chooses the merge option.
    void chklstClick();

    QLabel *Label1;
    QRadioButton *rbRestore;
    QLabel *lbl1;
    QLabel *img1;
    QRadioButton *rbAbgleich;
    QLabel *lbl2;
    QListWidget *chklst;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};
