#pragma once

#include <QWidget>

class OptionsPage;
class QPushButton;

// The administration page: the update, the options and the password button.
class AdminPage final : public QWidget
{
    Q_OBJECT
public:
    explicit AdminPage(QWidget *parent = nullptr);
    ~AdminPage() override;

    QPushButton *btnUpdate;
    OptionsPage *options;
    QPushButton *btnPW;
};
