#pragma once

#include <QWidget>

class OptionsPage;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;

// A navigation header over a group of a page; StyleNavHeaders gives it its look.
QWidget *makeNavHeader(const QString &text, QWidget *parent);

// The import and export page: backup, master data, lists, results export. Its buttons belong to the
// exchange functions.
class ExchangePage final : public QWidget
{
    Q_OBJECT
public:
    explicit ExchangePage(QWidget *parent = nullptr);
    ~ExchangePage() override;

    QPushButton *btnBackup;
    QPushButton *btnRestore;
    QPushButton *btnImportMaster;
    QPushButton *btnExportTemplate;
    QPushButton *btnExportList;
    QPushButton *btnImportList;
    QComboBox *cbbLists;
    QPushButton *btnResultExport;
    QCheckBox *chkanonym;
    QWidget *pnlProgress;
    QProgressBar *pb;
};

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
