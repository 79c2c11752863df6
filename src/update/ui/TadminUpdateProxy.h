#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TEditN;
class TLocSettings;

// Edits the proxy of the online update in the per-user settings (user name and password enciphered),
// or takes host and port from the system.
class TadminUpdateProxy final : public QDialog
{
    Q_OBJECT

public:
    explicit TadminUpdateProxy(TLocSettings &settings, QWidget *parent = nullptr);
    ~TadminUpdateProxy() override;

    // "Automatisch ermitteln": host and port of the system's HTTP proxy.
    void Button1Click();
    // Stores the fields and closes with OK. A port that is no whole number raises ConvertError
    // before anything is changed.
    void btnOKClick();

    QLabel *Label1 = nullptr;
    QCheckBox *cbProxy = nullptr;
    QLineEdit *edIP = nullptr;
    TEditN *edPort = nullptr;
    QLineEdit *eduser = nullptr;
    QLineEdit *edpw = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void FormCreate();

    TLocSettings &m_settings;
};
