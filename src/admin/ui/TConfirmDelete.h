#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The confirmation before children are deleted: OK is enabled only while the edit holds the word
// FWZZM (any case, blanks around it and double quotation marks ignored). Enter cancels.
class TConfirmDelete final : public QDialog
{
    Q_OBJECT
public:
    explicit TConfirmDelete(QWidget *parent = nullptr);
    ~TConfirmDelete() override;

    // True for a text that confirms the deletion.
    static bool confirms(const QString &text);

    QLabel *Label1;
    QLineEdit *edt1;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    void edt1Change();
};
