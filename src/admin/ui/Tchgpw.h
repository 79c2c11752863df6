#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class Tdmod;

// Sets, changes or removes the access password. OK is enabled only while the old password is right
// (or none is set) and both new entries agree; the change itself checks the old password again.
class Tchgpw final : public QDialog
{
    Q_OBJECT
public:
    explicit Tchgpw(Tdmod &dmod, QWidget *parent = nullptr);
    ~Tchgpw() override;

    void btnOKClick();

    QLineEdit *edOldPW;
    QLineEdit *edNewPw;
    QLineEdit *edNewPw1;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    void FormCreate();
    void edNewPw1Change();

    Tdmod &m_dmod;
    QString m_stored;
};
