#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTextEdit;

// The information page: program name and version, terms of use, the action-log button.
class InfoPage final : public QWidget
{
    Q_OBJECT
public:
    explicit InfoPage(QWidget *parent = nullptr);
    ~InfoPage() override;

    QLabel *lblProgname;
    QTextEdit *redtlicense;
    QPushButton *btnProto;
};
